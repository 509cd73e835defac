// Device setup packs through the controller: the main terminal writes its
// shop's setup file, a second terminal (a controller on its own data folder)
// joins from the file, its pasted text or a setup code, and then links to
// the same cloud shop.

#include "controller_onboarding_fixture.h"

#include "common/capped_file_read.h"
#include "core_domain/setup/device_setup_pack.h"
#include "providers/gold/gold_operation_forms.h"
#include "providers/onboarding_texts.h"

#include <QFile>

#include <functional>

namespace velmorant {
namespace {

using testing::ControllerOnboardingTest;
using testing::forEachCase;
using testing::waitForTask;

const QString kJoined =
    QStringLiteral("Device linked. Sync will start when cloud setup is available.");
const QString kLocalData = QStringLiteral(
    "This device already has local shop data. Confirm before importing a setup file.");

class ControllerSetupPacks : public ControllerOnboardingTest {
 protected:
  QString writeFile(const QString& name, const QByteArray& bytes) const {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }

  static QString setupCodeOf(const QString& packJson) {
    return QStringLiteral("VELMORANT-SETUP:") +
           QString::fromLatin1(packJson.toUtf8().toBase64(QByteArray::Base64UrlEncoding |
                                                          QByteArray::OmitTrailingEquals));
  }

  static std::optional<QString> exportPack(VelmorantController& controller, const QString& path) {
    return waitForTask(controller.exportDeviceSetupPackFile(path));
  }

  // The setup file of another shop ("Kofi Gold", its own owner and ids),
  // written to `name`.
  QString otherShopPackFile(const QString& name) {
    auto other = start(withProvisioning(), QStringLiteral("kofi"));
    Access::state(*other).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
    OnboardingInput answers = wizardAnswers();
    answers.shopName = QStringLiteral("Kofi Gold");
    answers.ownerName = QStringLiteral("Kofi Boateng");
    answers.ownerEmail = QStringLiteral("kofi@kofigold.test");
    answers.pin = QStringLiteral("7391");
    EXPECT_TRUE(onboard(*other, answers)) << other->statusMessage().toStdString();
    return writeFile(name, other->generateDeviceSetupPackJson().toUtf8());
  }

  // The active accounts of the terminal's own scope, by id.
  static QStringList activeStaffIds(VelmorantController& controller) {
    QStringList ids;
    for (const UserAccount& user : controller.staffUsers()) {
      if (user.isActive) ids << user.id;
    }
    return ids;
  }

  // Adds an account with `pin` as the operator at the counter.
  static void addStaff(VelmorantController& controller, const QString& username, UserRole role,
                       const QString& pin,
                       std::optional<StaffPermissionSet> permissions = std::nullopt) {
    ASSERT_TRUE(waitForTask(controller.saveStaffMember({.username = username,
                                                        .displayName = username,
                                                        .role = role,
                                                        .permissions = permissions,
                                                        .pin = pin})))
        << controller.statusMessage().toStdString();
  }

  static void signInWithPin(VelmorantController& controller, const QString& pin) {
    controller.logout();
    ASSERT_TRUE(controller.authenticateByPin(pin)) << controller.statusMessage().toStdString();
  }

  static GoldExpenseForm lightsExpense() {
    return {.categoryName = QStringLiteral("Utilities"),
            .description = QStringLiteral("Shop lights"),
            .expenseDateText = QStringLiteral("2026-03-02"),
            .amount = 40};
  }

  using OnboardingInput = VelmorantController::OwnerOnboardingInput;
};

TEST_F(ControllerSetupPacks, TheProposedFileNameCarriesTheShopAndTheTimeWithoutColons) {
  struct Case {
    QString shopName;
    QString fileName;
  };
  const QString stamp = QStringLiteral("-device-setup-2026-03-02T09-15-00.000Z");
  forEachCase<Case>(
      {
          {"Ama Gold Traders", "ama-gold-traders" + stamp + ".tillvane-device-setup.json"},
          {"Ama Gold!", "ama-gold" + stamp + ".tillvane-device-setup.json"},
          {"  --Kofi & Sons--  ", "kofi-sons" + stamp + ".tillvane-device-setup.json"},
          {"#!%", "shop" + stamp + ".tillvane-device-setup.json"},
      },
      [&](const Case& c) {
        const QString name = deviceSetupPackFileName(c.shopName, clock.now());
        EXPECT_EQ(name, c.fileName);
        EXPECT_FALSE(name.contains(QLatin1Char(':')));
      });
  const auto controller = start();
  Access::state(*controller).storeProfile.name = QStringLiteral("Ama Gold!");
  EXPECT_EQ(controller->deviceSetupPackDefaultFileName(),
            "ama-gold" + stamp + ".tillvane-device-setup.json");
}

TEST_F(ControllerSetupPacks, AnExportThatIsRefusedWritesNoFile) {
  struct Case {
    const char* name;
    bool onboarded;
    UserRole role;
    QString path;
    QString message;
  };
  forEachCase<Case>(
      {
          {"without the settings permission", true, UserRole::cashier, "packs/a.json",
           "Add another device requires Settings permission"},
          {"without a path", true, UserRole::owner, "   ", "Choose where to save the setup file."},
          {"before the shop exists", false, UserRole::owner, "packs/b.json",
           "Create the shop on the main device before adding another device."},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("refused%1").arg(++folder);
        const auto controller = c.onboarded ? onboardedOffline(name) : start({}, name);
        signIn(*controller, c.role);
        const QString path = c.path.trimmed().isEmpty() ? c.path : dir.filePath(c.path);

        EXPECT_EQ(exportPack(*controller, path), std::nullopt);

        EXPECT_EQ(controller->statusMessage(),
                  QStringLiteral("Device setup file export failed: ") + c.message);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(controller->lastSetupPackExportPath(), std::nullopt);
        EXPECT_FALSE(controller->busy());
      });
}

TEST_F(ControllerSetupPacks, TheExportedFileIsAValidPackOfThisShopWithoutSecrets) {
  const auto controller = onboardedAndLinked(QStringLiteral("main"));
  const QString path = dir.filePath(QStringLiteral("usb/setup files/ama.json"));  // new folders

  EXPECT_EQ(exportPack(*controller, QStringLiteral("  ") + path + QStringLiteral(" ")), path);

  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Device setup file saved. Use it to join another device."));
  EXPECT_EQ(controller->lastSetupPackExportPath(), path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  const DeviceSetupPack pack = DeviceSetupPack::fromJson(text);
  EXPECT_NO_THROW(pack.validateForDeviceJoin());
  const auto mapping = Access::repository(*controller).getLocalCloudIdentityMapping();
  EXPECT_EQ(pack.localTenantId, mapping->localTenantId);
  EXPECT_EQ(pack.localStoreId, mapping->localStoreId);
  EXPECT_EQ(pack.issuerDeviceId, mapping->localDeviceId);
  EXPECT_EQ(pack.shopName, QStringLiteral("Ama Gold Traders"));
  EXPECT_EQ(pack.allowedDeviceRole, QStringLiteral("cashier"));
  EXPECT_FALSE(text.contains(*controller->terminalProfile().deviceSyncToken));
  EXPECT_FALSE(text.contains(QLatin1String("token"), Qt::CaseInsensitive));

  const auto events = auditEvents(*controller, QStringLiteral("device.setup_pack_exported"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entityType, QStringLiteral("deviceSetupPack"));
  EXPECT_EQ(events[0].entityId, QStringLiteral("ama.json"));
  EXPECT_EQ(events[0].detailJson,
            QStringLiteral(R"({"allowedDeviceRole":"cashier","validForHours":24,)"
                           R"("containsSecrets":false})"));
}

TEST_F(ControllerSetupPacks, AnImportThatIsRefusedChangesNoRecord) {
  const auto main = onboardedOffline(QStringLiteral("main"));
  const QString packJson = main->generateDeviceSetupPackJson();
  QString tampered = packJson;
  tampered.replace(QStringLiteral("Ama Gold Traders"), QStringLiteral("Ama Gold traders"));

  struct Case {
    const char* name;
    VelmorantController* device;  // none: a fresh terminal
    QString path;
    QString message;
    std::int64_t hoursLater = 0;
  };
  forEachCase<Case>(
      {
          // Refused before the file is read: it does not even exist.
          {"a device with its own shop", main.get(), dir.filePath("absent.json"), kLocalData},
          {"no path", nullptr, "  ", "Choose a setup file to import."},
          {"an expired pack", nullptr, writeFile("expired.json", packJson.toUtf8()),
           "Setup file has expired. Generate a new setup file from the main device.", 25},
          {"an edited pack", nullptr, writeFile("edited.json", tampered.toUtf8()),
           "Setup file integrity check failed. Generate a new setup file from the "
           "main device."},
          {"not UTF-8", nullptr, writeFile("latin1.json", QByteArray("{\"shopName\":\"Caf\xe9\"}")),
           dir.filePath("latin1.json") + " is not UTF-8 text."},
          // Text that does not open an object is read as a setup code.
          {"not a pack", nullptr, writeFile("list.json", "[1, 2]"),
           "Setup code is not valid. Use a setup file, QR payload, or a code "
           "generated from the main device."},
          {"a pack without its id", nullptr, writeFile("partial.json", R"({"shopName": "Ama"})"),
           "Setup file is missing setupPackId."},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VelmorantController> fresh;
        VelmorantController* device = c.device;
        if (device == nullptr) {
          fresh = start(withProvisioning(), QStringLiteral("second%1").arg(++folder));
          device = fresh.get();
        }
        const auto before = snapshot(*device);
        const UtcDateTime started = clock.now();
        clock.advanceSeconds(c.hoursLater * 3600);

        EXPECT_FALSE(waitForTask(device->importDeviceSetupPackFile(false, {}, c.path)));
        clock.set(started);

        EXPECT_EQ(device->statusMessage(),
                  QStringLiteral("Import setup file failed: ") + c.message);
        expectUnchanged(before, snapshot(*device));
        EXPECT_EQ(device->lastSetupPackImportPath(), std::nullopt);
      });
}

TEST_F(ControllerSetupPacks, ASecondTerminalJoinsFromTheFileAndLinksToTheSameCloudShop) {
  const auto main = onboardedAndLinked(QStringLiteral("main"));
  const QString path = dir.filePath(QStringLiteral("ama.tillvane-device-setup.json"));
  ASSERT_EQ(exportPack(*main, path), path);
  const auto mainMapping = *Access::repository(*main).getLocalCloudIdentityMapping();

  auto second = start(withProvisioning(), QStringLiteral("second"));
  EXPECT_TRUE(second->needsOwnerOnboarding());
  EXPECT_FALSE(Access::hasActiveLocalDataBeforeImport(*second));
  ASSERT_TRUE(waitForTask(second->importDeviceSetupPackFile(false, QStringLiteral("  "), path)))
      << second->statusMessage().toStdString();

  EXPECT_EQ(second->statusMessage(), kJoined);
  EXPECT_EQ(second->lastSetupPackImportPath(), path);
  const auto mapping = *Access::repository(*second).getLocalCloudIdentityMapping();
  EXPECT_EQ(mapping.localTenantId, mainMapping.localTenantId);
  EXPECT_EQ(mapping.localStoreId, mainMapping.localStoreId);
  EXPECT_EQ(mapping.localBranchId, mainMapping.localBranchId);
  EXPECT_NE(mapping.localDeviceId, mainMapping.localDeviceId);
  EXPECT_EQ(mapping.mappingStatus, LocalCloudMappingStatus::localOnly);
  const auto registration = *Access::repository(*second).getDeviceRegistration();
  EXPECT_EQ(registration.setupMode, DeviceSetupMode::joinExistingShop);
  EXPECT_EQ(registration.registrationState, DeviceRegistrationState::joinLinked);
  EXPECT_EQ(second->storeProfile().name, QStringLiteral("Ama Gold Traders"));
  EXPECT_EQ(second->storeProfile().id, mapping.localStoreId);
  const TerminalProfile& terminal = second->terminalProfile();
  EXPECT_EQ(terminal.deviceId, mapping.localDeviceId);
  EXPECT_EQ(terminal.deviceLabel, QStringLiteral("Linked cashier device"));
  EXPECT_EQ(terminal.cloudProvisioningStatus, CloudProvisioningStatus::pending);
  // The running scope is the joined shop's, so the link that follows
  // names it.
  EXPECT_EQ(second->syncContext().tenantId, mapping.localTenantId);
  EXPECT_EQ(second->syncContext().deviceId, mapping.localDeviceId);
  EXPECT_EQ(second->createNewShopBlocker(),
            QStringLiteral("This device is already in join-shop mode. Finish joining the shop or "
                           "restore from backup."));
  const auto joined = auditEvents(*second, QStringLiteral("device.joined_from_setup_pack"));
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].entityId, mapping.localDeviceId);
  const JsonMap details = detailsOf(joined[0]);
  EXPECT_EQ(details["setupMode"], "joinExistingShop");
  EXPECT_EQ(details["registrationState"], "joinLinked");
  EXPECT_EQ(details["shopName"], "Ama Gold Traders");
  EXPECT_EQ(details["importedFromFile"], true);
  EXPECT_TRUE(provisioningRequests().size() == 1u);  // joining sent nothing

  // The next background run links the joined terminal to the main one's cloud shop.
  waitForTask(second->runPeriodicSyncProtection(true));
  ASSERT_EQ(provisioningRequests().size(), 2u);
  EXPECT_EQ(provisioningRequests()[1].json()["setupMode"], "joinExistingShop");
  EXPECT_EQ(second->terminalProfile().cloudProvisioningStatus, CloudProvisioningStatus::linked);
  EXPECT_EQ(second->terminalProfile().cloudTenantId, main->terminalProfile().cloudTenantId);
  EXPECT_EQ(second->terminalProfile().cloudStoreId, main->terminalProfile().cloudStoreId);
  EXPECT_NE(second->terminalProfile().cloudDeviceId, main->terminalProfile().cloudDeviceId);
  EXPECT_EQ(cloud.devices().size(), 2u);

  // Started again, the terminal runs as the joined device.
  const QString deviceId = second->terminalProfile().deviceId;
  second.reset();
  const auto restarted = start(withProvisioning(), QStringLiteral("second"));
  EXPECT_EQ(restarted->terminalProfile().deviceId, deviceId);
  EXPECT_EQ(restarted->syncContext().deviceId, deviceId);
  EXPECT_EQ(restarted->syncContext().storeId, mainMapping.localStoreId);
  EXPECT_EQ(restarted->terminalProfile().cloudProvisioningStatus, CloudProvisioningStatus::linked);
}

TEST_F(ControllerSetupPacks, AJoinedDeviceJoinsAgainOnlyWhenConfirmedAndKeepsItsDeviceId) {
  const auto main = onboardedOffline(QStringLiteral("main"));
  const auto second = start(withProvisioning(), QStringLiteral("second"));

  // Pasted text: nothing was imported from a file.
  ASSERT_TRUE(waitForTask(second->joinExistingShopWithSetupPackJson(
      false, QStringLiteral(" Back counter "), main->generateDeviceSetupPackJson())))
      << second->statusMessage().toStdString();
  EXPECT_EQ(second->statusMessage(), kJoined);
  EXPECT_EQ(second->lastSetupPackImportPath(), std::nullopt);
  EXPECT_EQ(second->terminalProfile().deviceLabel, QStringLiteral("Back counter"));
  EXPECT_EQ(detailsOf(auditEvents(
                *second, QStringLiteral("device.joined_from_setup_pack"))[0])["importedFromFile"],
            false);
  const auto first = *Access::repository(*second).getDeviceRegistration();

  // A second pack needs the confirmation now.
  clock.advanceSeconds(600);
  const QString path =
      writeFile(QStringLiteral("again.json"), main->generateDeviceSetupPackJson().toUtf8());
  const auto before = snapshot(*second);
  EXPECT_FALSE(waitForTask(second->importDeviceSetupPackFile(false, {}, path)));
  EXPECT_EQ(second->statusMessage(), "Import setup file failed: " + kLocalData);
  expectUnchanged(before, snapshot(*second));

  ASSERT_TRUE(waitForTask(second->importDeviceSetupPackFile(true, {}, path)))
      << second->statusMessage().toStdString();
  const auto again = *Access::repository(*second).getDeviceRegistration();
  EXPECT_EQ(again.localDeviceId, first.localDeviceId);
  EXPECT_EQ(again.registeredAt, first.registeredAt);
  EXPECT_EQ(second->terminalProfile().deviceId, first.localDeviceId);
  EXPECT_EQ(second->lastSetupPackImportPath(), path);
  EXPECT_EQ(rowCounts(*second)["terminal_profile"], 1);
}

TEST_F(ControllerSetupPacks, ASetupCodeJoinsAFreshDeviceButNeverALinkedOne) {
  const auto main = onboardedAndLinked(QStringLiteral("main"));
  const QString code = setupCodeOf(main->generateDeviceSetupPackJson());

  struct Case {
    const char* name;
    bool linkedDevice;
    QString code;
    QString message;
  };
  forEachCase<Case>(
      {
          {"no code", false, "   ", "Setup code is required to join an existing shop."},
          {"a device linked to its shop", true, code, "This device is already linked to a shop."},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VelmorantController> fresh;
        VelmorantController* device = main.get();
        if (!c.linkedDevice) {
          fresh = start(withProvisioning(), QStringLiteral("refused%1").arg(++folder));
          device = fresh.get();
        }
        const auto before = snapshot(*device);
        EXPECT_FALSE(waitForTask(device->joinExistingShopWithSetupCode({}, c.code)));
        EXPECT_EQ(device->statusMessage(), "Join shop failed: " + c.message);
        expectUnchanged(before, snapshot(*device));
      });

  const auto second = start(withProvisioning(), QStringLiteral("second"));
  ASSERT_TRUE(waitForTask(
      second->joinExistingShopWithSetupCode(QStringLiteral("Till 2"), QStringLiteral(" ") + code)))
      << second->statusMessage().toStdString();
  EXPECT_EQ(second->statusMessage(), kJoined);
  EXPECT_EQ(second->storeProfile().id, main->syncContext().storeId);
  const auto events = auditEvents(*second, QStringLiteral("device.joined_existing_shop"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entityType, QStringLiteral("deviceRegistration"));
  EXPECT_EQ(detailsOf(events[0])["shopName"], "Ama Gold Traders");
}

TEST_F(ControllerSetupPacks, ALinkFileOrTextOverOneMiBIsRefusedOnEveryPathUnread) {
  const QString large = writeFile(QStringLiteral("large.json"), {});
  {
    QFile grow(large);
    ASSERT_TRUE(grow.resize(qint64{20} << 20));
  }
  const QString longText = QStringLiteral("{") + QString(kSetupFileSizeLimit, u' ') + u'}';
  struct Case {
    const char* name;
    std::function<QCoro::Task<bool>(VelmorantController&)> join;
    QString message;
  };
  forEachCase<Case>(
      {
          {"a 20 MiB file",
           [&](VelmorantController& c) { return c.importDeviceSetupPackFile(true, {}, large); },
           "Import setup file failed: Setup file is too large (20.0 MiB). A setup file "
           "is at most 1 MiB."},
          {"pasted text",
           [&](VelmorantController& c) {
             return c.joinExistingShopWithSetupPackJson(true, {}, longText);
           },
           "Import setup file failed: Setup text is too large (1.0 MiB). A setup file "
           "is at most 1 MiB."},
          {"a setup code",
           [&](VelmorantController& c) { return c.joinExistingShopWithSetupCode({}, longText); },
           "Join shop failed: Setup text is too large (1.0 MiB). A setup file is at "
           "most 1 MiB."},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto fresh = start(withProvisioning(), QStringLiteral("fresh%1").arg(++folder));
        const auto before = snapshot(*fresh);
        EXPECT_FALSE(waitForTask(c.join(*fresh)));
        EXPECT_EQ(fresh->statusMessage(), c.message);
        expectUnchanged(before, snapshot(*fresh));
      });
}

TEST_F(ControllerSetupPacks, EveryJoinOfAShopWithStaffNeedsTheSettingsPermission) {
  const QString packFile = otherShopPackFile(QStringLiteral("kofi.json"));
  QFile read(packFile);
  ASSERT_TRUE(read.open(QIODevice::ReadOnly));
  const QString packJson = QString::fromUtf8(read.readAll());

  struct Case {
    const char* name;
    std::optional<UserRole> signedIn;  // none: the terminal is locked
    std::function<QCoro::Task<bool>(VelmorantController&)> join;
    QString message;
    QString action;
  };
  const auto fromFile = [&](VelmorantController& c) {
    return c.importDeviceSetupPackFile(true, {}, packFile);
  };
  const auto fromText = [&](VelmorantController& c) {
    return c.joinExistingShopWithSetupPackJson(true, {}, packJson);
  };
  const auto fromCode = [&](VelmorantController& c) {
    return c.joinExistingShopWithSetupCode({}, setupCodeOf(packJson));
  };
  const QString fileRefused =
      "Import setup file failed: Import setup file requires Settings permission";
  forEachCase<Case>(
      {
          {"a cashier, from the file", UserRole::cashier, fromFile, fileRefused,
           "Import setup file"},
          {"a cashier, from pasted text", UserRole::cashier, fromText, fileRefused,
           "Import setup file"},
          {"a cashier, from a code", UserRole::cashier, fromCode,
           "Join shop failed: Join shop requires Settings permission", "Join shop"},
          {"nobody signed in", std::nullopt, fromFile, fileRefused, "Import setup file"},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto shop = onboardedOffline(QStringLiteral("refused%1").arg(++folder));
        if (c.signedIn) {
          signIn(*shop, *c.signedIn);
        } else {
          shop->logout();
        }
        const auto before = snapshot(*shop);

        EXPECT_FALSE(waitForTask(c.join(*shop)));

        EXPECT_EQ(shop->statusMessage(), c.message);
        auto after = snapshot(*shop);
        after.rows["audit_events"] -= 1;  // the refusal's own
        expectUnchanged(before, after);
        EXPECT_EQ(shop->storeProfile().name, QStringLiteral("Ama Gold Traders"));
        const auto denied = auditEvents(*shop, QStringLiteral("access.denied"));
        ASSERT_EQ(denied.size(), 1u);
        EXPECT_EQ(denied[0].entityType, QStringLiteral("authorization"));
        const JsonMap details = detailsOf(denied[0]);
        EXPECT_EQ(details["action"], c.action.toStdString());
        EXPECT_EQ(details["requiredPermission"], "settings");
        if (c.signedIn) {
          EXPECT_EQ(details["operatorRole"], "cashier");
        } else {
          EXPECT_TRUE(details["operatorRole"].is_null());
        }
      });
}

TEST_F(ControllerSetupPacks, ALinkFileOfAnotherShopNeverLeavesTheTerminalWithoutAnOwner) {
  const QString packFile = otherShopPackFile(QStringLiteral("kofi.json"));

  {
    SCOPED_TRACE("the owner imports: their account moves to the joined shop");
    const auto shop = onboardedOffline(QStringLiteral("owner"));
    const UserAccount owner = *shop->currentUser();
    EXPECT_EQ(shop->setupPackReplacementText(),
              QStringLiteral("This computer holds the shop \"Ama Gold Traders\" and its 1 active "
                             "staff account. A link file of another shop replaces them on this "
                             "computer: their accounts are switched off, except yours, which "
                             "moves to the linked shop so you can still sign in."));

    ASSERT_TRUE(waitForTask(shop->importDeviceSetupPackFile(true, {}, packFile)))
        << shop->statusMessage().toStdString();

    EXPECT_EQ(shop->storeProfile().name, QStringLiteral("Kofi Gold"));
    ASSERT_TRUE(shop->currentUser().has_value());
    EXPECT_EQ(shop->currentUser()->id, owner.id);
    EXPECT_EQ(shop->currentUser()->storeId, shop->syncContext().storeId);
    EXPECT_EQ(activeStaffIds(*shop), QStringList{owner.id});
    // The row of the shop it left is switched off, not deleted.
    int leftBehind = 0;
    for (const UserAccount& user : Access::repository(*shop).listUsers()) {
      if (user.id == owner.id && user.storeId == owner.storeId) {
        ++leftBehind;
        EXPECT_FALSE(user.isActive);
      }
    }
    EXPECT_EQ(leftBehind, 1);

    // Locked and opened again with the owner's own PIN.
    shop->logout();
    EXPECT_FALSE(shop->needsOwnerOnboarding());
    EXPECT_TRUE(shop->authenticateByPin(QStringLiteral("4826")));
    EXPECT_EQ(shop->currentUser()->id, owner.id);
  }
  {
    SCOPED_TRACE("a manager is told before the import that only the set-up admin may");
    const auto shop = onboardedOffline(QStringLiteral("manager"));
    signIn(*shop, UserRole::manager);
    EXPECT_TRUE(shop->setupPackReplacementText().endsWith(
        QStringLiteral("only Ama Mensah, who set up the shop, can do this: ask them to sign in "
                       "and import the file.")))
        << shop->setupPackReplacementText().toStdString();
  }
  {
    SCOPED_TRACE("a terminal waiting for its set-up imports without anybody to ask");
    const auto fresh = start(withProvisioning(), QStringLiteral("fresh"));
    ASSERT_TRUE(fresh->needsOwnerOnboarding());
    EXPECT_TRUE(waitForTask(fresh->importDeviceSetupPackFile(true, {}, packFile)))
        << fresh->statusMessage().toStdString();
  }
}

// Replacing a shop that has staff is its keeper's act: its owner, or in a
// shop made by set-up (whose first account is an admin) the admin the set-up
// made, who stands above the admins she adds. Nobody else with Settings may,
// a join never switches off an account the importer could not switch off on
// the staff page, and the shop's own link file never gives the terminal a
// new device id. Each refusal changes nothing: the keeper still signs in
// with their PIN and sees the records of before.
TEST_F(ControllerSetupPacks, OnlyTheShopsKeeperReplacesItAndNeverWithItsOwnLinkFile) {
  const QString otherShop = otherShopPackFile(QStringLiteral("kofi.json"));
  const QString amaPin = QStringLiteral("4826");  // the set-up admin's
  const QString ownerPin = QStringLiteral("9051");
  const QString managerPin = QStringLiteral("5173");
  const QString cashierPin = QStringLiteral("6284");
  const QString peerAdminPin = QStringLiteral("3917");
  const QString ownShop = QStringLiteral("This computer already belongs to the shop \"Ama Gold "
                                         "Traders\". Its link file is for joining other "
                                         "computers to the shop; nothing was changed here.");
  const auto onlyThe = [](const char* keeper) {
    return QStringLiteral("Only ") + QString::fromLatin1(keeper) +
           QStringLiteral(" of the shop \"Ama Gold Traders\" can replace it on this computer. "
                          "Ask them to sign in and import the link file.");
  };
  const QString onlyAma = QStringLiteral(
      "Only Ama Mensah, who set up the shop \"Ama Gold Traders\", can replace it on this "
      "computer. Ask them to sign in and import the link file.");
  struct Case {
    const char* name;
    bool withOwner;      // an owner besides the set-up admin
    bool withPeerAdmin;  // a second admin
    QString importerPin;
    bool ownFile;
    QString message;  // empty: joined
    const char* reason = nullptr;  // the audited reason of a refusal
  };
  forEachCase<Case>(
      {
          {"a manager, another shop's file", false, false, managerPin, false, onlyAma,
           "shop_keeper_required"},
          {"a cashier given Settings, another shop's file", false, false, cashierPin, false,
           onlyAma, "shop_keeper_required"},
          {"a manager, the shop's own file", false, false, managerPin, true, ownShop},
          {"the admin, the shop's own file", false, false, amaPin, true, ownShop},
          {"an admin the set-up admin added, another shop's file", false, true, peerAdminPin, false,
           onlyAma, "shop_keeper_required"},
          {"the set-up admin beside an admin she added", false, true, amaPin, false, {}},
          {"an admin in a shop with an owner", true, false, amaPin, false, onlyThe("an owner"),
           "shop_keeper_required"},
          {"the owner, the shop's own file", true, false, ownerPin, true, ownShop},
          {"the owner, another shop's file", true, true, ownerPin, false, {}},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("keeper%1").arg(++folder);
        const auto shop = onboardedOffline(name);
        if (c.withOwner) {
          signIn(*shop, UserRole::owner);
          addStaff(*shop, QStringLiteral("efua"), UserRole::owner, ownerPin);
          signInWithPin(*shop, amaPin);
        }
        addStaff(*shop, QStringLiteral("abena"), UserRole::manager, managerPin);
        addStaff(*shop, QStringLiteral("yaw"), UserRole::cashier, cashierPin,
                 StaffPermissionSet{StaffPermission::sell, StaffPermission::settings});
        if (c.withPeerAdmin) addStaff(*shop, QStringLiteral("kojo"), UserRole::admin, peerAdminPin);
        shop->recordGoldExpense(lightsExpense());
        const QString ownFile = dir.filePath(name + QStringLiteral(".json"));
        if (c.ownFile) {
          ASSERT_EQ(exportPack(*shop, ownFile), ownFile);
        }
        signInWithPin(*shop, c.importerPin);
        const UserAccount importer = *shop->currentUser();
        const QString keeperPin = c.withOwner ? ownerPin : amaPin;
        const auto before = snapshot(*shop);

        const bool joined =
            waitForTask(shop->importDeviceSetupPackFile(true, {}, c.ownFile ? ownFile : otherShop));

        if (c.message.isEmpty()) {
          ASSERT_TRUE(joined) << shop->statusMessage().toStdString();
          // The owner moves with the terminal and still signs in there.
          EXPECT_EQ(shop->storeProfile().name, QStringLiteral("Kofi Gold"));
          EXPECT_EQ(activeStaffIds(*shop), QStringList{importer.id});
          signInWithPin(*shop, keeperPin);
          EXPECT_EQ(shop->currentUser()->id, importer.id);
          EXPECT_FALSE(shop->needsOwnerOnboarding());
          return;
        }
        EXPECT_FALSE(joined);
        EXPECT_EQ(shop->statusMessage(), QStringLiteral("Import setup file failed: ") + c.message);
        auto after = snapshot(*shop);
        if (c.reason != nullptr) {
          const auto denied = auditEvents(*shop, QStringLiteral("access.denied"));
          ASSERT_EQ(denied.size(), 1u);
          const JsonMap details = detailsOf(denied[0]);
          EXPECT_EQ(details["reason"], c.reason);
          EXPECT_EQ(details["action"], "Import setup file");
          EXPECT_EQ(details["operatorRole"], userRoleName(importer.role).toStdString());
          after.rows["audit_events"] -= 1;
        }
        expectUnchanged(before, after);
        EXPECT_EQ(shop->syncContext().deviceId, before.heldTerminal.deviceId);
        // The keeper still signs in and sees the records of before; so does
        // everybody else.
        EXPECT_FALSE(shop->needsOwnerOnboarding());
        for (const QString& pin : {keeperPin, managerPin, cashierPin}) {
          signInWithPin(*shop, pin);
          EXPECT_EQ(shop->goldExpenses().size(), 1u);
        }
      });
}

}  // namespace
}  // namespace velmorant
