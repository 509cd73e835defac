// Device setup packs through the controller: the main terminal writes its
// shop's setup file, a second terminal (a controller on its own data folder)
// joins from the file, its pasted text or a setup code, and then links to
// the same cloud shop.

#include "controller_onboarding_fixture.h"
#include "shop_records_fixture.h"

#include "auth/pin_auth_service.h"
#include "common/capped_file_read.h"
#include "core_domain/setup/device_setup_pack.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "providers/gold/gold_operation_forms.h"
#include "providers/onboarding_texts.h"

#include "support/faulty_vfs.h"
#include "support/watched_fifo.h"

#include <QDir>
#include <QFile>
#include <QUrl>

#include <SQLiteCpp/SQLiteCpp.h>

#include <functional>

namespace velmorant {
namespace {

using testing::ControllerOnboardingTest;
using testing::forEachCase;
using testing::setupCodeOf;
using testing::waitForTask;

// The status a completed join leaves, whether it came from a file, pasted text or a code. When a
// join replaced a shop that was backed up first, a sentence naming the copy follows it, so that
// test compares more than this text.
const QString kJoined =
    QStringLiteral("Device linked. Sync will start when cloud setup is available.");
// The answer when a device with shop data is given a pack without the confirming argument. Tests
// put the prefix of the action in front of it.
const QString kLocalData = QStringLiteral(
    "This device already has local shop data. Confirm before importing a setup file.");

// Each controller runs on a named folder below the test's directory, so one test can hold several
// terminals, and starting the same name again reopens the same terminal. They share one clock and
// one test cloud: moving the clock ages every pack, and the cloud's request and device counts add
// up over all terminals. Most tests take a snapshot, try a join and compare, because a refused
// join must leave the records as they were.
class ControllerSetupPacks : public ControllerOnboardingTest {
 protected:
  // Opening for writing empties an existing file, so calling this again with the same name
  // replaces the content. The tests that swap a link file between check and join depend on that.
  // With no bytes it makes an empty file, which the size tests then grow.
  QString writeFile(const QString& name, const QByteArray& bytes) const {
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(bytes);
    return path;
  }
  static QByteArray readBytes(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return file.readAll();
  }

  // Gives the path the file was saved under, or nothing when the export was refused; the reason is
  // in the controller's status.
  static std::optional<QString> exportPack(VelmorantController& controller, const QString& path) {
    return waitForTask(controller.exportDeviceSetupPackFile(path));
  }

  // The setup file of another shop ("Kofi Gold", its own owner and ids),
  // written to `name`.
  QString otherShopPackFile(const QString& name) {
    // A third terminal that exists only to make the file. It is closed on return, and what remains
    // is a valid pack whose ids belong to a shop the test's other terminals do not know.
    auto other = start(withProvisioning(), QStringLiteral("kofi"));
    // Provisioning that answers false keeps this shop without a cloud link, so it does not become
    // a device in the shared cloud and disturb the counts there.
    Access::state(*other).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
    OnboardingInput answers = wizardAnswers();
    answers.shopName = QStringLiteral("Kofi Gold");
    answers.ownerName = QStringLiteral("Kofi Boateng");
    answers.ownerEmail = QStringLiteral("kofi@kofigold.test");
    answers.pin = QStringLiteral("7391");
    // An expectation and not an assertion, because GoogleTest's fatal assertions return without a
    // value and cannot be used in a function that returns one.
    EXPECT_TRUE(onboard(*other, answers)) << other->statusMessage().toStdString();
    return writeFile(name, other->generateDeviceSetupPackJson().toUtf8());
  }

  // The link file of the shop `packJson` is of, with the names or ids
  // `edit` gives it: a file anybody holding one of the shop's files can
  // make, as its checksum is public.
  static QString packJsonEdited(
      const QString& packJson, const std::function<void(DeviceSetupPack::CreateArguments&)>& edit) {
    // The pack is taken apart into the arguments it was made from, edited and created anew, so its
    // checksum fits the edited content. Such a file passes the integrity check and reaches the
    // later rules on names and ids. Replacing text in the JSON itself, as the tampered packs do,
    // is stopped by the checksum first.
    const DeviceSetupPack pack = DeviceSetupPack::fromJoinSource(packJson);
    DeviceSetupPack::CreateArguments arguments{.shopName = pack.shopName,
                                               .branchName = pack.branchName,
                                               .localTenantId = pack.localTenantId,
                                               .localStoreId = pack.localStoreId,
                                               .localBranchId = pack.localBranchId,
                                               .issuerDeviceId = pack.issuerDeviceId};
    edit(arguments);
    return DeviceSetupPack::create(arguments).toJson();
  }

  // The active accounts of the terminal's own scope, by id.
  static QStringList activeStaffIds(VelmorantController& controller) {
    // Inactive accounts are left out, so after a shop is replaced this shows who can still work at
    // the terminal.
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
    // The account is added by whoever is signed in at that moment, so the caller must first sign
    // in someone allowed to manage staff. A failed assertion leaves only this helper; the test
    // itself goes on.
    ASSERT_TRUE(waitForTask(controller.saveStaffMember({.username = username,
                                                        .displayName = username,
                                                        .role = role,
                                                        .permissions = permissions,
                                                        .pin = pin})))
        << controller.statusMessage().toStdString();
  }

  static void signInWithPin(VelmorantController& controller, const QString& pin) {
    // Locking first makes the PIN prove itself. Without it, a check of the current user afterwards
    // could be satisfied by the operator who was already signed in.
    controller.logout();
    ASSERT_TRUE(controller.authenticateByPin(pin)) << controller.statusMessage().toStdString();
  }

  static GoldExpenseForm lightsExpense() {
    // A record of the shop's own that the keeper test counts again after a refused import, to show
    // that the staff still see it.
    return {.categoryName = QStringLiteral("Utilities"),
            .description = QStringLiteral("Shop lights"),
            .expenseDateText = QStringLiteral("2026-03-02"),
            .amount = 40};
  }

  using OnboardingInput = VelmorantController::OwnerOnboardingInput;
  using Keeper = VelmorantController::JoiningKeeperInput;

  // The person who joins a fresh computer from its set-up.
  static Keeper kojo() {
    // The blanks around name and PIN are deliberate. Tests expect the display name "Kojo Joiner"
    // and a sign-in with "5820", so a join has to trim both before it stores them.
    return {.displayName = QStringLiteral("  Kojo Joiner "), .pin = QStringLiteral(" 5820 ")};
  }

  // Sells one quick item at `price` in cash; the sale as stored.
  static Sale sellOne(VelmorantController& controller, double price) {
    // The sale is found by the id the sell flow reports and then read from the controller's list,
    // so the caller gets the sale with the shift, tax and total it was stored with, not values
    // worked out here. It needs a signed-in operator who may sell.
    controller.addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, price);
    waitForTask(controller.completeCashSale(PaymentMethod::cash));
    const std::optional<QString> saleId = controller.sellFlowCue().saleId;
    EXPECT_TRUE(saleId.has_value()) << controller.statusMessage().toStdString();
    for (const Sale& sale : controller.sales()) {
      if (saleId && sale.id == *saleId) return sale;
    }
    // Reached when the flow gave no id or the list does not hold it. The failure is recorded, and
    // the empty sale only satisfies the return type.
    ADD_FAILURE() << "no stored sale";
    return {};
  }

  // The mutations the cloud applied, of one entity type and id.
  std::vector<JsonMap> cloudMutations(const QString& entityType,
                                      const std::optional<QString>& entityId = {}) const {
    // Matches are collected in the order the cloud applied them, so the last element is the newest
    // state sent. Nothing is merged: a record applied twice appears twice, which is how tests
    // prove that a sale arrived once. Without an id, all records of the type match.
    std::vector<JsonMap> found;
    for (const JsonMap& mutation : backend.sync().appliedMutations()) {
      if (mutation.value("entityType", std::string()) != entityType.toStdString()) continue;
      if (entityId && mutation.value("entityId", std::string()) != entityId->toStdString()) {
        continue;
      }
      found.push_back(mutation);
    }
    return found;
  }

  // Every sale the cloud holds names a shift the cloud holds too.
  void expectEveryCloudSaleHasItsCloudShift() const {
    // Each sale is looked up by the shift id in its payload. With no sale in the cloud the loop
    // has nothing to check, so callers also assert that the sale they expect has arrived.
    for (const JsonMap& sale : cloudMutations(QStringLiteral("sale"))) {
      const std::string shift = sale.at("payload").value("sessionId", std::string());
      EXPECT_FALSE(shift.empty());
      EXPECT_FALSE(cloudMutations(QStringLiteral("session"), QString::fromStdString(shift)).empty())
          << "sale " << sale.value("entityId", std::string()) << " names shift " << shift;
    }
  }
};

// The name is made of lower-case words joined by single hyphens. In "  --Kofi & Sons--  " the
// blanks, the ampersand and the outer hyphens are all separators, and those at the ends are
// dropped, which gives "kofi-sons". "#!%" leaves no word at all, so "shop" stands in.
TEST_F(ControllerSetupPacks, TheProposedFileNameCarriesTheShopAndTheTimeWithoutColons) {
  struct Case {
    QString shopName;
    QString fileName;
  };
  // The clock's time with the colons of 09:15:00 turned into hyphens, because Windows does not
  // allow a colon in a file name. The point before the milliseconds stays.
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
  // The name is changed in the running state only, which shows that the proposed name follows the
  // profile the controller holds.
  Access::state(*controller).storeProfile.name = QStringLiteral("Ama Gold!");
  EXPECT_EQ(controller->deviceSetupPackDefaultFileName(),
            "ama-gold" + stamp + ".tillvane-device-setup.json");
}

// Each case breaks one condition of the export: permission, path, an existing shop, or names and
// ids within the limits a join accepts. The last two are refused at the main device, where they
// can be seen, and not later on the computer that tries to join.
TEST_F(ControllerSetupPacks, AnExportThatIsRefusedWritesNoFile) {
  struct Case {
    const char* name;
    bool onboarded;
    UserRole role;
    QString path;
    QString message;
    // An over-long name is 121 characters, one more than the 120 allowed, and the tenant id below
    // is 129 against a limit of 128, so both cases sit just past the edge.
    QString storedShopName = {};  // none: as set up
    QString configuredTenantId = {};  // none: made at the set-up
  };
  forEachCase<Case>(
      {
          {"without the settings permission", true, UserRole::cashier, "packs/a.json",
           "Add another device requires Settings permission"},
          {"without a path", true, UserRole::owner, "   ", "Choose where to save the setup file."},
          {"before the shop exists", false, UserRole::owner, "packs/b.json",
           "Create the shop on the main device before adding another device."},
          {"a shop name no join would take", true, UserRole::owner, "packs/c.json",
           "Setup file has a shop name longer than 120 characters. No computer could join with "
           "it: shorten the shop's name with Edit shop on the Shop profile tab first.",
           QString(121, u'A')},
          {"a shop id no join would take", true, UserRole::owner, "packs/d.json",
           "Setup file has a shop id longer than 128 characters. No computer could join with "
           "it.",
           {}, QString(129, u't')},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("refused%1").arg(++folder);
        testing::ControllerEnvironment variables = withProvisioning();
        // The tenant id has to be in the environment before the set-up runs, since that is when
        // the shop's ids are fixed. The shop name can be changed afterwards.
        if (!c.configuredTenantId.isEmpty()) {
          variables.emplace_back(QStringLiteral("VELMORANT_TENANT_ID"), c.configuredTenantId);
        }
        const auto controller = c.onboarded ? onboardedOffline(name, variables) : start({}, name);
        signIn(*controller, c.role);
        if (!c.storedShopName.isEmpty()) {
          StoreProfile store = controller->storeProfile();
          store.name = c.storedShopName;
          // Stored through the repository and not through the controller's own profile save, so
          // the export meets a name that is already in the database.
          Access::repository(*controller).saveStoreProfile(store);
        }
        // A blank path is passed on as it is. Joined to the test directory it would become a real
        // path, and the case would no longer test a missing one.
        const QString path = c.path.trimmed().isEmpty() ? c.path : dir.filePath(c.path);

        EXPECT_EQ(exportPack(*controller, path), std::nullopt);

        EXPECT_EQ(controller->statusMessage(),
                  QStringLiteral("Device setup file export failed: ") + c.message);
        EXPECT_FALSE(QFile::exists(path));
        EXPECT_EQ(controller->lastSetupPackExportPath(), std::nullopt);
        EXPECT_FALSE(controller->busy());
      });
}

// The main terminal is linked first so that it has a sync token; only then does the search for
// that token in the file mean anything. The pack has to carry the ids a second terminal needs and
// no secret with them.
TEST_F(ControllerSetupPacks, TheExportedFileIsAValidPackOfThisShopWithoutSecrets) {
  const auto controller = onboardedAndLinked(QStringLiteral("main"));
  const QString path = dir.filePath(QStringLiteral("usb/setup files/ama.json"));  // new folders

  // The folders in the path do not exist yet, so the export has to make them. The blanks around
  // the path are removed, and the returned path is the trimmed one.
  EXPECT_EQ(exportPack(*controller, QStringLiteral("  ") + path + QStringLiteral(" ")), path);

  EXPECT_EQ(controller->statusMessage(),
            QStringLiteral("Device setup file saved. Use it to join another device."));
  EXPECT_EQ(controller->lastSetupPackExportPath(), path);
  QFile file(path);
  ASSERT_TRUE(file.open(QIODevice::ReadOnly));
  const QString text = QString::fromUtf8(file.readAll());
  const DeviceSetupPack pack = DeviceSetupPack::fromJson(text);
  // Reading the text is not enough: this is the check a joining device makes, so the file is
  // tested from the receiver's side.
  EXPECT_NO_THROW(pack.validateForDeviceJoin());
  const auto mapping = Access::repository(*controller).getLocalCloudIdentityMapping();
  EXPECT_EQ(pack.localTenantId, mapping->localTenantId);
  EXPECT_EQ(pack.localStoreId, mapping->localStoreId);
  // The issuer is the main terminal's local device id. The joining terminal must not take it over,
  // which the join test checks.
  EXPECT_EQ(pack.issuerDeviceId, mapping->localDeviceId);
  EXPECT_EQ(pack.shopName, QStringLiteral("Ama Gold Traders"));
  EXPECT_EQ(pack.allowedDeviceRole, QStringLiteral("cashier"));
  // The exact token is searched for first, then the word itself in any case, so that a field named
  // after a token would fail even with another value in it.
  EXPECT_FALSE(text.contains(*controller->terminalProfile().deviceSyncToken));
  EXPECT_FALSE(text.contains(QLatin1String("token"), Qt::CaseInsensitive));

  const auto events = auditEvents(*controller, QStringLiteral("device.setup_pack_exported"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entityType, QStringLiteral("deviceSetupPack"));
  // The event keeps the file's name and not the folder it was saved in.
  EXPECT_EQ(events[0].entityId, QStringLiteral("ama.json"));
  // Compared as text, so the order of the keys counts too. The 24 hours named here are why the
  // expiry cases move the clock by 25.
  EXPECT_EQ(events[0].detailJson,
            QStringLiteral(R"({"allowedDeviceRole":"cashier","validForHours":24,)"
                           R"("containsSecrets":false})"));
}

// The cases cover the steps of an import in turn: the device's own data, the path, the encoding,
// the form of the text, the checksum and the expiry. Whatever stops it, the records equal those
// taken before, and no import path is remembered.
TEST_F(ControllerSetupPacks, AnImportThatIsRefusedChangesNoRecord) {
  const auto main = onboardedOffline(QStringLiteral("main"));
  const QString packJson = main->generateDeviceSetupPackJson();
  QString tampered = packJson;
  // One letter changes and the checksum in the file does not, so the text is still well-formed
  // JSON and only the integrity check can notice.
  tampered.replace(QStringLiteral("Ama Gold Traders"), QStringLiteral("Ama Gold traders"));

  struct Case {
    const char* name;
    // Only borrowed: the main terminal outlives the table, and a fresh terminal is owned by the
    // body for the length of its case.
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
        // Twenty-five hours are 90,000 seconds, one hour past the pack's 24. The other cases add
        // zero.
        clock.advanceSeconds(c.hoursLater * 3600);

        // A fresh device names its keeper, so the pack itself is what is refused.
        std::optional<Keeper> keeper;
        // The main terminal has staff and is given no keeper, as it is refused for its own data. A
        // fresh one without a keeper would be refused for that, before its file mattered.
        if (fresh) keeper = kojo();
        EXPECT_FALSE(waitForTask(device->importDeviceSetupPackFile(false, {}, c.path, keeper)));
        // The clock is shared by all cases, so it goes back before the checks. Left 25 hours
        // ahead, it would make the packs of the later cases expire and hide their own refusals.
        clock.set(started);

        EXPECT_EQ(device->statusMessage(),
                  QStringLiteral("Import setup file failed: ") + c.message);
        expectUnchanged(before, snapshot(*device));
        EXPECT_EQ(device->lastSetupPackImportPath(), std::nullopt);
      });
}

// The whole path of a second terminal: export, join, background link, restart. The join itself is
// local: it takes over tenant, store and branch, makes a device id of its own and leaves the
// terminal pending. Only the next background run asks the cloud, and the cloud then shows one shop
// with two devices.
TEST_F(ControllerSetupPacks, ASecondTerminalJoinsFromTheFileAndLinksToTheSameCloudShop) {
  const auto main = onboardedAndLinked(QStringLiteral("main"));
  const QString path = dir.filePath(QStringLiteral("ama.tillvane-device-setup.json"));
  // The export's result is asserted, as a missing file would make every later failure look like a
  // fault of the join.
  ASSERT_EQ(exportPack(*main, path), path);
  const auto mainMapping = *Access::repository(*main).getLocalCloudIdentityMapping();

  auto second = start(withProvisioning(), QStringLiteral("second"));
  EXPECT_TRUE(second->needsOwnerOnboarding());
  EXPECT_FALSE(Access::hasActiveLocalDataBeforeImport(*second));
  // The blank device name is passed on purpose; the terminal falls back to the label "Linked
  // cashier device". No confirmation is needed, because a fresh folder holds no shop data.
  ASSERT_TRUE(
      waitForTask(second->importDeviceSetupPackFile(false, QStringLiteral("  "), path, kojo())))
      << second->statusMessage().toStdString();

  EXPECT_EQ(second->statusMessage(), kJoined);
  EXPECT_EQ(second->lastSetupPackImportPath(), path);
  const auto mapping = *Access::repository(*second).getLocalCloudIdentityMapping();
  EXPECT_EQ(mapping.localTenantId, mainMapping.localTenantId);
  EXPECT_EQ(mapping.localStoreId, mainMapping.localStoreId);
  EXPECT_EQ(mapping.localBranchId, mainMapping.localBranchId);
  // Tenant, store and branch are shared, the device is not. Two terminals with one device id could
  // not be told apart in the sync.
  EXPECT_NE(mapping.localDeviceId, mainMapping.localDeviceId);
  // Joining settles only the local identity; the mapping stays local until the cloud has answered.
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
  // Its keeper is set up with it: the set-up is done.
  EXPECT_FALSE(second->needsOwnerOnboarding());
  EXPECT_EQ(second->createNewShopBlocker(),
            QStringLiteral("This device already has a shop set up. Use PIN login, Join existing "
                           "shop on another device, or Restore from backup."));
  const auto joined = auditEvents(*second, QStringLiteral("device.joined_from_setup_pack"));
  ASSERT_EQ(joined.size(), 1u);
  EXPECT_EQ(joined[0].entityId, mapping.localDeviceId);
  const JsonMap details = detailsOf(joined[0]);
  EXPECT_EQ(details["setupMode"], "joinExistingShop");
  EXPECT_EQ(details["registrationState"], "joinLinked");
  EXPECT_EQ(details["shopName"], "Ama Gold Traders");
  EXPECT_EQ(details["importedFromFile"], true);
  // The one request is the main terminal's own link from the start of the test.
  EXPECT_TRUE(provisioningRequests().size() == 1u);  // joining sent nothing

  // The next background run links the joined terminal to the main one's cloud shop.
  waitForTask(second->runPeriodicSyncProtection(true));
  ASSERT_EQ(provisioningRequests().size(), 2u);
  // The second request names the join mode, so the cloud adds a device to an existing shop and
  // does not make a second shop.
  EXPECT_EQ(provisioningRequests()[1].json()["setupMode"], "joinExistingShop");
  EXPECT_EQ(second->terminalProfile().cloudProvisioningStatus, CloudProvisioningStatus::linked);
  EXPECT_EQ(second->terminalProfile().cloudTenantId, main->terminalProfile().cloudTenantId);
  EXPECT_EQ(second->terminalProfile().cloudStoreId, main->terminalProfile().cloudStoreId);
  EXPECT_NE(second->terminalProfile().cloudDeviceId, main->terminalProfile().cloudDeviceId);
  EXPECT_EQ(cloud.devices().size(), 2u);

  // Started again, the terminal runs as the joined device.
  const QString deviceId = second->terminalProfile().deviceId;
  // The controller is released before the same folder is opened again, so the new one can know the
  // joined device only from what was stored.
  second.reset();
  const auto restarted = start(withProvisioning(), QStringLiteral("second"));
  EXPECT_EQ(restarted->terminalProfile().deviceId, deviceId);
  EXPECT_EQ(restarted->syncContext().deviceId, deviceId);
  EXPECT_EQ(restarted->syncContext().storeId, mainMapping.localStoreId);
  EXPECT_EQ(restarted->terminalProfile().cloudProvisioningStatus, CloudProvisioningStatus::linked);
}

// A first join needs no confirmation, a second one does, since by then the device holds shop data.
// Joining again keeps the device id and the time of the first registration, so the terminal
// remains the same device in its shop.
TEST_F(ControllerSetupPacks, AJoinedDeviceJoinsAgainOnlyWhenConfirmedAndKeepsItsDeviceId) {
  const auto main = onboardedOffline(QStringLiteral("main"));
  const auto second = start(withProvisioning(), QStringLiteral("second"));

  // Pasted text: nothing was imported from a file.
  ASSERT_TRUE(waitForTask(second->joinExistingShopWithSetupPackJson(
      false, QStringLiteral(" Back counter "), main->generateDeviceSetupPackJson(), kojo())))
      << second->statusMessage().toStdString();
  EXPECT_EQ(second->statusMessage(), kJoined);
  EXPECT_EQ(second->lastSetupPackImportPath(), std::nullopt);
  EXPECT_EQ(second->terminalProfile().deviceLabel, QStringLiteral("Back counter"));
  // Pasted text and a file write the same kind of event; this flag tells them apart. In the file
  // join it is true.
  EXPECT_EQ(detailsOf(auditEvents(
                *second, QStringLiteral("device.joined_from_setup_pack"))[0])["importedFromFile"],
            false);
  const auto first = *Access::repository(*second).getDeviceRegistration();

  // A second pack needs the confirmation now.
  clock.advanceSeconds(600);
  const QString path =
      writeFile(QStringLiteral("again.json"), main->generateDeviceSetupPackJson().toUtf8());
  const auto before = snapshot(*second);
  // No keeper is given any more: the first join made one, and a computer with staff refuses a
  // second.
  EXPECT_FALSE(waitForTask(second->importDeviceSetupPackFile(false, {}, path)));
  EXPECT_EQ(second->statusMessage(), "Import setup file failed: " + kLocalData);
  expectUnchanged(before, snapshot(*second));

  ASSERT_TRUE(waitForTask(second->importDeviceSetupPackFile(true, {}, path)))
      << second->statusMessage().toStdString();
  const auto again = *Access::repository(*second).getDeviceRegistration();
  EXPECT_EQ(again.localDeviceId, first.localDeviceId);
  // The original time is kept although the registration was written again by a confirmed join.
  EXPECT_EQ(again.registeredAt, first.registeredAt);
  EXPECT_EQ(second->terminalProfile().deviceId, first.localDeviceId);
  EXPECT_EQ(second->lastSetupPackImportPath(), path);
  EXPECT_EQ(rowCounts(*second)["terminal_profile"], 1);
}

// A terminal that already has its cloud link is refused even with a good code, here the code of
// its own shop. A blank code is refused on a fresh terminal before the missing keeper is noticed,
// so the message speaks of the code.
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
  // The code is given with a blank in front, as pasted text often has, and is accepted.
  ASSERT_TRUE(waitForTask(second->joinExistingShopWithSetupCode(
      QStringLiteral("Till 2"), QStringLiteral(" ") + code, kojo())))
      << second->statusMessage().toStdString();
  EXPECT_EQ(second->statusMessage(), kJoined);
  EXPECT_EQ(second->storeProfile().id, main->syncContext().storeId);
  // A join by code is recorded under another event type than a join by file or pasted text, and
  // against the device registration.
  const auto events = auditEvents(*second, QStringLiteral("device.joined_existing_shop"));
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].entityType, QStringLiteral("deviceRegistration"));
  EXPECT_EQ(detailsOf(events[0])["shopName"], "Ama Gold Traders");
}

// Three ways in, one limit. Confirmation and keeper are given wherever the call takes them, so
// nothing but the size can stop the join, and the message names the size in the unit a user sees.
TEST_F(ControllerSetupPacks, ALinkFileOrTextOverOneMiBIsRefusedOnEveryPathUnread) {
  const QString large = writeFile(QStringLiteral("large.json"), {});
  {
    QFile grow(large);
    // Growing an empty file sets its length to 20,971,520 bytes without the test having to build
    // such a text in memory.
    ASSERT_TRUE(grow.resize(qint64{20} << 20));
  }
  // The limit's number of blanks between two braces is two characters over the limit. It opens
  // like an object, so it counts as setup text, and because the size is shown with one decimal the
  // message still reads 1.0 MiB.
  const QString longText = QStringLiteral("{") + QString(kSetupFileSizeLimit, u' ') + u'}';
  struct Case {
    const char* name;
    std::function<QCoro::Task<bool>(VelmorantController&)> join;
    QString message;
  };
  forEachCase<Case>(
      {
          {"a 20 MiB file",
           [&](VelmorantController& c) {
             return c.importDeviceSetupPackFile(true, {}, large, kojo());
           },
           "Import setup file failed: Setup file is too large (20.0 MiB). A setup file "
           "is at most 1 MiB."},
          {"pasted text",
           [&](VelmorantController& c) {
             return c.joinExistingShopWithSetupPackJson(true, {}, longText, kojo());
           },
           "Import setup file failed: Setup text is too large (1.0 MiB). A setup file "
           "is at most 1 MiB."},
          {"a setup code",
           [&](VelmorantController& c) {
             // The code box also takes the text of a setup file, so the same limit has to hold
             // there; only the prefix of the message differs.
             return c.joinExistingShopWithSetupCode({}, longText, kojo());
           },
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

// The check the set-up makes where a link is given, before it asks who
// joins, refuses what the join refuses, in the join's words, and writes
// nothing; a shop link file's path given as the code joins as its code does.
TEST_F(ControllerSetupPacks, TheLinkCheckRefusesWhatTheJoinRefusesInItsWordsAndWritesNothing) {
  const auto main = onboardedOffline(QStringLiteral("main"));
  const auto linked = onboardedAndLinked(QStringLiteral("linked"));
  const QString packJson = main->generateDeviceSetupPackJson();
  QString tampered = packJson;
  tampered.replace(QStringLiteral("Ama Gold Traders"), QStringLiteral("Ama Gold traders"));
  // The blank in the file name matters: in the file address it is percent-encoded, so the address
  // case fails if the address is not decoded.
  const QString packFile = writeFile(QStringLiteral("ama setup.json"), packJson.toUtf8());
  const QString edited = writeFile(QStringLiteral("edited.json"), tampered.toUtf8());
  const QString absent = dir.filePath(QStringLiteral("absent.json"));
  const QString large = writeFile(QStringLiteral("large.json"), {});
  {
    QFile grow(large);
    ASSERT_TRUE(grow.resize(qint64{20} << 20));
  }
  const QString integrity = QStringLiteral(
      "Setup file integrity check failed. Generate a new setup file from the main device.");
  // Edited and created anew, so the checksum is right and only the rule on the name's length
  // refuses it. The files and codes below are made in the same way.
  const QString longName = writeFile(
      QStringLiteral("long.json"),
      packJsonEdited(packJson, [](auto& a) { a.shopName = QString(100'000, u'A'); }).toUtf8());
  const QString twoLines = writeFile(QStringLiteral("lines.json"),
                                     packJsonEdited(packJson, [](auto& a) {
                                       a.shopName = QStringLiteral("Ama Gold Traders\nSecond line");
                                     }).toUtf8());
  // The markup stands on the second line of the text, and that is the line the message has to
  // name.
  const QString notJson = writeFile(QStringLiteral("broken.json"),
                                    "{\n  \"shopName\": <b>Ama</b>,\n  \"x\": 1\n}");
  // Ids no computer makes: each would be stored with every record joined.
  const QString longShopId = writeFile(
      QStringLiteral("long-id.json"),
      packJsonEdited(packJson, [](auto& a) { a.localTenantId = QString(100'000, u't'); }).toUtf8());
  // The tab is added to the real store id, so the id is well within the length limit and is
  // refused only for the character nobody would see.
  const QString tabbedStoreId = writeFile(
      QStringLiteral("tab-id.json"),
      packJsonEdited(packJson, [](auto& a) { a.localStoreId += QStringLiteral("\t2"); }).toUtf8());
  // U+200E is a left-to-right mark: it takes no space on the screen, so two ids that differ by it
  // would look the same.
  const QString markedBranchId = setupCodeOf(
      packJsonEdited(packJson, [](auto& a) { a.localBranchId += QStringLiteral("\u200e"); }));
  // One character over the limit of 128; the next pack has exactly 128 and must pass. Together
  // they fix the edge.
  const QString longDeviceId =
      setupCodeOf(packJsonEdited(packJson, [](auto& a) { a.issuerDeviceId = QString(129, u'd'); }));
  // The accepted counterpart to the refused ids: an ordinary blank inside a branch id is allowed,
  // and a device id may use the full 128 characters.
  const QString longestIds = setupCodeOf(packJsonEdited(packJson, [](auto& a) {
    a.localBranchId = QStringLiteral("Main Branch");
    a.issuerDeviceId = QString(128, u'd');
  }));
  const QString unseen =
      QStringLiteral("Setup file has a line break or an invisible control character in its ");
  const QString anotherComputer = QStringLiteral(
      "This names a file on another computer, which is not opened from here. Copy the shop link "
      "file to this computer, or choose it with the folder button (Ctrl+O).");

  // Where the link is given decides some refusals: a good file is still refused on the computer
  // that holds the shop, and any link on one that is linked to its cloud shop.
  enum class On { freshComputer, mainComputer, linkedComputer };
  struct Case {
    const char* name;
    QString text;                  // typed or pasted
    std::optional<QString> chosen;  // a chosen file
    QString message;               // none: the join goes on to who joins
    On on = On::freshComputer;
    // False only for the computer that is already linked, where another link would not help. In
    // all other refusals of this table it is true.
    bool aboutTheLink = true;
    std::int64_t hoursLater = 0;
  };
  forEachCase<Case>(
      {
          {"a blank code", "   ", {}, "Setup code is required to join an existing shop."},
          {"a file's name alone", "ama setup", {},
           "Setup code is not valid. Use a setup file, QR payload, or a code generated from "
           "the main device."},
          {"a code cut short", "VELMORANT-SETUP:eyJzaG9w", {},
           "Setup code could not be read. Generate a new code from the main device."},
          {"a path to no file", absent, {},
           "Could not read " + absent + ": No such file or directory"},
          {"a path to a 20 MiB file", large, {},
           "Setup file is too large (20.0 MiB). A setup file is at most 1 MiB."},
          {"a path to an edited file", edited, {}, integrity},
          {"an edited file chosen", {}, edited, integrity},
          {"a file chosen a day late", {}, packFile,
           "Setup file has expired. Generate a new setup file from the main device.",
           On::freshComputer, true, 25},
          {"the shop's own file on its main computer", packFile, {},
           "This computer already belongs to the shop \"Ama Gold Traders\". Its link file is "
           "for joining other computers to the shop; nothing was changed here.",
           On::mainComputer},
          {"a computer linked to its cloud shop", setupCodeOf(linked->generateDeviceSetupPackJson()),
           {}, "This device is already linked to a shop.", On::linkedComputer, false},
          {"a shop name of 100,000 characters", longName, {},
           "Setup file has a shop name longer than 120 characters."},
          {"a shop name on two lines, chosen", {}, twoLines,
           "Setup file has a line break or an invisible control character in its shop name."},
          {"a branch name that turns the text around",
           setupCodeOf(packJsonEdited(packJson, [](auto& a) {
             // U+202E turns the text after it to run from right to left, so the name on the screen
             // would differ from the one stored.
             a.shopName = QStringLiteral("Ama Gold Traders");
             a.branchName = QStringLiteral("Main \u202eBranch");
           })),
           {},
           "Setup file has a line break or an invisible control character in its branch "
           "name."},
          {"a shop id of 100,000 characters", longShopId, {},
           "Setup file has a shop id longer than 128 characters."},
          {"a store id with a tab in it, chosen", {}, tabbedStoreId, unseen + "store id."},
          {"a branch id with a left-to-right mark", markedBranchId, {}, unseen + "branch id."},
          {"a device id of 129 characters", longDeviceId, {},
           "Setup file has a device id longer than 128 characters."},
          {"a path to a file that is no JSON", notJson, {},
           "This file is not a shop link file (not valid JSON at line 2)."},
          {"a chosen file that is no JSON", {}, notJson,
           "This file is not a shop link file (not valid JSON at line 2)."},
          {"pasted text that is no JSON", "\n{\"shopName\": \"Ama\",\n\"x\": <i>", {},
           "This text is not a shop link file (not valid JSON at line 3)."},
          {"a file address naming another computer", "file://shop-pc/share/ama.json", {},
           anotherComputer},
          {"a network path", "\\\\shop-pc\\share\\ama.json", {}, anotherComputer},
          {"a network path with slashes", " \"//shop-pc/share/ama.json\" ", {}, anotherComputer},
          {"a file address of a network path", "file:////shop-pc/share/ama.json", {},
           anotherComputer},
          {"the setup code", setupCodeOf(packJson), {}, {}},
          {"a branch id with a blank and a device id of 128 characters", longestIds, {}, {}},
          {"its address on this computer by name",
           "file://localhost" + QUrl::fromLocalFile(packFile).path(), {}, {}},
          {"the file's path", packFile, {}, {}},
          {"its path in quotes", " \"" + packFile + "\" ", {}, {}},
          {"its file address", QUrl::fromLocalFile(packFile).toString(), {}, {}},
          {"the file chosen", "not a code", packFile, {}},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        std::unique_ptr<VelmorantController> fresh;
        // The two long-lived terminals are shared by the cases that need them, which is possible
        // because those cases are refused and change nothing. A null result asks for a fresh
        // terminal.
        VelmorantController* device = c.on == On::mainComputer     ? main.get()
                                      : c.on == On::linkedComputer ? linked.get()
                                                                   : nullptr;
        if (device == nullptr) {
          fresh = start(withProvisioning(), QStringLiteral("check%1").arg(++folder));
          device = fresh.get();
        }
        const UtcDateTime started = clock.now();
        // The clock stays ahead for both the check and the join, so both see the same age of the
        // pack. It goes back right after the join and before any early return, so the next case
        // starts at the usual time.
        clock.advanceSeconds(c.hoursLater * 3600);
        const auto before = snapshot(*device);

        const VelmorantController::ShopLinkCheck check =
            device->checkShopLink({.text = c.text, .filePath = c.chosen}, false);
        const std::optional<VelmorantController::ShopLinkRefusal>& refusal = check.refusal;
        // Exactly one of the two is set: either a link that was read or a refusal.
        EXPECT_EQ(check.link.has_value(), !refusal.has_value());
        expectUnchanged(before, snapshot(*device));
        EXPECT_EQ(refusal ? std::optional<QString>(refusal->text) : std::nullopt,
                  c.message.isEmpty() ? std::nullopt : std::optional<QString>(c.message));
        if (refusal) {
          // Tells the set-up whether to point at the link field or at the computer's own state.
          EXPECT_EQ(refusal->aboutTheLink, c.aboutTheLink);
        }

        // The join the set-up then runs: refused in the same words, or joined.
        std::optional<Keeper> keeper;
        if (fresh) keeper = kojo();
        // The same input goes to the entry point that fits it. Where a file was chosen it wins
        // over the typed text: the last case joins although its text is not a code.
        const bool joined =
            c.chosen ? waitForTask(device->importDeviceSetupPackFile(false, {}, *c.chosen, keeper))
                     : waitForTask(device->joinExistingShopWithSetupCode({}, c.text, keeper));
        clock.set(started);
        if (c.message.isEmpty()) {
          EXPECT_TRUE(joined) << device->statusMessage().toStdString();
          // All accepted links are packs of the main shop, so whichever form was given, the
          // terminal ends up in the same store.
          EXPECT_EQ(device->storeProfile().id, main->syncContext().storeId);
          EXPECT_EQ(device->currentUser()->displayName, QStringLiteral("Kojo Joiner"));
          return;
        }
        EXPECT_FALSE(joined);
        // The prefix follows the way in, as a chosen file is imported and typed text joins a shop.
        // The words after it are those of the check.
        EXPECT_EQ(device->statusMessage(),
                  (c.chosen ? QStringLiteral("Import setup file failed: ")
                            : QStringLiteral("Join shop failed: ")) +
                      c.message);
        expectUnchanged(before, snapshot(*device));
      });

  // Settings' import asks nothing about a file whose ids no join takes.
  const auto mainBefore = snapshot(*main);
  // The question in Settings is a third way to read a link file. It has to refuse in the join's
  // full wording, prefix included, and leave the shop as it was.
  EXPECT_EQ(main->setupPackImportQuestion(longShopId).refusal,
            QStringLiteral("Import setup file failed: Setup file has a shop id longer than 128 "
                           "characters."));
  EXPECT_EQ(main->setupPackImportQuestion(tabbedStoreId).refusal,
            QStringLiteral("Import setup file failed: ") + unseen + QStringLiteral("store id."));
  expectUnchanged(mainBefore, snapshot(*main));
}

// The set-up checks the link on its first step and joins on its second
// with what the check read: a file replaced in between (by another shop's,
// or by something unreadable) is not what joins.
TEST_F(ControllerSetupPacks, AJoinTakesTheLinkItsCheckReadWhateverTheFileHoldsSince) {
  const auto main = onboardedOffline(QStringLiteral("main"));
  const QString packJson = main->generateDeviceSetupPackJson();
  const QString otherShop = otherShopPackFile(QStringLiteral("kofi.json"));
  struct Case {
    const char* name;
    bool chosen;          // else typed in the code box
    QByteArray replacement;  // what the file holds at the join
    // The read link is passed by value and moved on into the join, so the closure keeps nothing of
    // it.
    std::function<QCoro::Task<bool>(VelmorantController&, VelmorantController::ReadShopLink)> join;
  };
  const QByteArray kofi = readBytes(otherShop);
  forEachCase<Case>(
      {
          {"typed, by code, then another shop's file", false, kofi,
           [](VelmorantController& c, VelmorantController::ReadShopLink link) {
             return c.joinExistingShopWithSetupCode({}, std::move(link), kojo());
           }},
          {"chosen, imported, then another shop's file", true, kofi,
           [](VelmorantController& c, VelmorantController::ReadShopLink link) {
             return c.importDeviceSetupPackFile(false, {}, std::move(link), kojo());
           }},
          {"chosen, imported, then no JSON", true, "{ not a link",
           [](VelmorantController& c, VelmorantController::ReadShopLink link) {
             return c.importDeviceSetupPackFile(false, {}, std::move(link), kojo());
           }},
      },
      [&, n = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        ++n;
        const QString path =
            writeFile(QStringLiteral("ama%1.json").arg(n), packJson.toUtf8());
        const auto fresh = start(withProvisioning(), QStringLiteral("between%1").arg(n));
        VelmorantController::ShopLink given{.text = path, .filePath = std::nullopt};
        // Replaces both fields at once, so the link names its file in one way only: typed as text
        // or chosen.
        if (c.chosen) given = {.text = {}, .filePath = path};
        VelmorantController::ShopLinkCheck check = fresh->checkShopLink(given, false);
        // The streamed message reads the refusal, which is allowed because GoogleTest evaluates it
        // only when the assertion fails, and then a refusal exists.
        ASSERT_FALSE(check.refusal.has_value()) << check.refusal->text.toStdString();
        ASSERT_TRUE(check.link.has_value());
        // A path typed as text is recognised as a file as well, so the read link carries it in
        // both ways of giving it.
        EXPECT_EQ(check.link->filePath, path);

        // The same name and so the same path: the content is replaced after the check and before
        // the join.
        writeFile(QStringLiteral("ama%1.json").arg(n), c.replacement);
        ASSERT_TRUE(waitForTask(c.join(*fresh, *check.link)))
            << fresh->statusMessage().toStdString();
        EXPECT_EQ(fresh->storeProfile().name, QStringLiteral("Ama Gold Traders"));
        EXPECT_EQ(fresh->syncContext().storeId, main->syncContext().storeId);
        EXPECT_EQ(fresh->currentUser()->displayName, QStringLiteral("Kojo Joiner"));
      });
}

#ifndef Q_OS_WIN
// A named pipe, a folder or a device given as the link file (typed, as a
// file: address, or chosen) is refused at once by its kind on every path,
// and never opened: a pipe's open would wait for a writer and hold the
// window for good. The pipe's watcher lets a reader go and counts it, so a
// regression fails here instead of hanging.
TEST_F(ControllerSetupPacks, APipeAFolderOrADeviceIsRefusedByItsKindAndNeverWaitedOn) {
  // The watcher has to exist before the first path is tried and to stay until the count is read at
  // the end, so it stands outside the cases.
  const testing::WatchedFifo pipe(dir.filePath(QStringLiteral("pipe.json")));
  const QString folder = dir.filePath(QStringLiteral("folder.json"));
  // The folder's name ends in .json like a link file's, so only a look at what the path is can
  // tell them apart.
  ASSERT_TRUE(QDir().mkpath(folder));
  const auto main = onboardedOffline(QStringLiteral("main"));
  const auto fresh = start(withProvisioning(), QStringLiteral("fresh"));
  struct Case {
    QString path;
    QString kind;
  };
  forEachCase<Case>(
      {
          {pipe.path(), "a named pipe"},
          {folder, "a folder"},
          {QStringLiteral("/dev/zero"), "a device"},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.kind.toStdString());
        // The wording uses the plain path even where the link was given as a file address, so a
        // user reads the same name in every case.
        const QString refusal =
            QStringLiteral("Could not read ") + c.path + QStringLiteral(": it is ") + c.kind +
            QStringLiteral(", not a file");
        const auto before = snapshot(*fresh);
        // One path in three forms: typed, as an address, and chosen. Each is checked on its own
        // before the two joins run, since each takes its own way to the file.
        for (const VelmorantController::ShopLink& link :
             {VelmorantController::ShopLink{.text = c.path, .filePath = std::nullopt},
              VelmorantController::ShopLink{.text = QUrl::fromLocalFile(c.path).toString(),
                                            .filePath = std::nullopt},
              VelmorantController::ShopLink{.text = {}, .filePath = c.path}}) {
          const std::optional<VelmorantController::ShopLinkRefusal> refused =
              fresh->checkShopLink(link, false).refusal;
          EXPECT_EQ(refused ? refused->text : QString(), refusal);
        }
        EXPECT_FALSE(waitForTask(fresh->joinExistingShopWithSetupCode({}, c.path, kojo())));
        EXPECT_EQ(fresh->statusMessage(), QStringLiteral("Join shop failed: ") + refusal);
        EXPECT_FALSE(waitForTask(fresh->importDeviceSetupPackFile(false, {}, c.path, kojo())));
        EXPECT_EQ(fresh->statusMessage(), QStringLiteral("Import setup file failed: ") + refusal);
        expectUnchanged(before, snapshot(*fresh));
        // The question on a computer that holds a shop.
        EXPECT_EQ(main->setupPackImportQuestion(c.path).refusal,
                  QStringLiteral("Import setup file failed: ") + refusal);
      });
  // Read after all cases, so it covers the check, both joins and the question in Settings. Any
  // open of the pipe for reading would have been counted.
  EXPECT_EQ(pipe.readersLetGo(), 0) << "the pipe was opened";
}
#endif

// The right to change settings is asked for on each way into a join once the terminal has staff.
// The joins are given their confirmation, so it cannot be the missing piece. A locked terminal is
// treated like an operator without the right.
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
  // No keeper is passed in these three, as the shop has staff who sign in, and a keeper would be
  // refused for that.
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
        // The refusal writes one audit row itself. Taking it off lets the rest of the snapshot be
        // compared exactly, so a second unexpected row would still show.
        after.rows["audit_events"] -= 1;  // the refusal's own
        expectUnchanged(before, after);
        EXPECT_EQ(shop->storeProfile().name, QStringLiteral("Ama Gold Traders"));
        const auto denied = auditEvents(*shop, QStringLiteral("access.denied"));
        ASSERT_EQ(denied.size(), 1u);
        EXPECT_EQ(denied[0].entityType, QStringLiteral("authorization"));
        const JsonMap details = detailsOf(denied[0]);
        // The action names what the operator tried, so a code is recorded as "Join shop" while a
        // file and pasted text share "Import setup file".
        EXPECT_EQ(details["action"], c.action.toStdString());
        EXPECT_EQ(details["requiredPermission"], "settings");
        if (c.signedIn) {
          EXPECT_EQ(details["operatorRole"], "cashier");
        } else {
          // With nobody signed in, the role is there as null, so the event says outright that no
          // operator was present.
          EXPECT_TRUE(details["operatorRole"].is_null());
        }
      });
}

// Three situations around the same foreign file: an admin whose account moves along, a manager who
// is told beforehand whom to ask, and a fresh terminal that has no staff to protect and gets its
// keeper from the join.
TEST_F(ControllerSetupPacks, ALinkFileOfAnotherShopNeverLeavesTheTerminalWithoutAnOwner) {
  const QString packFile = otherShopPackFile(QStringLiteral("kofi.json"));

  {
    SCOPED_TRACE("the owner imports: their account moves to the joined shop");
    const auto shop = onboardedOffline(QStringLiteral("owner"));
    // Copied by value, because after the import the current user belongs to the other shop, and
    // the old store id is needed to find the row left behind.
    const UserAccount owner = *shop->currentUser();
    EXPECT_TRUE(shop->setupPackImportQuestion(packFile).text.contains(
        QStringLiteral("\n\u2022 1 active staff account: yours, which moves to \"Kofi Gold\" "
                       "so you can still sign in\n")))
        << shop->setupPackImportQuestion(packFile).text.toStdString();

    ASSERT_TRUE(waitForTask(shop->importDeviceSetupPackFile(true, {}, packFile)))
        << shop->statusMessage().toStdString();

    EXPECT_EQ(shop->storeProfile().name, QStringLiteral("Kofi Gold"));
    ASSERT_TRUE(shop->currentUser().has_value());
    EXPECT_EQ(shop->currentUser()->id, owner.id);
    // The id stays and the scope changes: the person is the same, now as staff of the joined shop.
    EXPECT_EQ(shop->currentUser()->storeId, shop->syncContext().storeId);
    EXPECT_EQ(activeStaffIds(*shop), QStringList{owner.id});
    // The row of the shop it left is switched off, not deleted.
    int leftBehind = 0;
    // The repository lists accounts of every scope, unlike the staff list above. The account
    // therefore exists in two rows with one id, and the store id picks out the old one.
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
    // The PIN was chosen in the old shop, so this shows it moved with the account and needs no
    // reset.
    EXPECT_TRUE(shop->authenticateByPin(QStringLiteral("4826")));
    EXPECT_EQ(shop->currentUser()->id, owner.id);
  }
  {
    SCOPED_TRACE("a manager is told before the import that only the set-up admin may");
    const auto shop = onboardedOffline(QStringLiteral("manager"));
    signIn(*shop, UserRole::manager);
    const QString question = shop->setupPackImportQuestion(packFile).text;
    EXPECT_TRUE(question.contains(QStringLiteral(
        "\u2022 1 active staff account: switched off, except the account of the one who imports "
        "it\n")))
        << question.toStdString();
    EXPECT_TRUE(question.endsWith(
        QStringLiteral("\n\nOnly Ama Mensah, who set up the shop, can do this: ask them to sign in "
                       "and import the file.")))
        << question.toStdString();
  }
  {
    SCOPED_TRACE("a terminal waiting for its set-up imports without anybody to ask");
    const auto fresh = start(withProvisioning(), QStringLiteral("fresh"));
    // Makes sure the terminal really is at its set-up, as that state is what allows an import with
    // nobody signed in.
    ASSERT_TRUE(fresh->needsOwnerOnboarding());
    EXPECT_TRUE(waitForTask(fresh->importDeviceSetupPackFile(true, {}, packFile, kojo())))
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
  // Used when the shop has an owner: it names the role to ask for, where the text for Ama names
  // the person.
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
    // Null stands for two outcomes without an access event: a join that succeeded, and the shop's
    // own file, which is refused for what it is and not for who brought it.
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
        // The owner account is added under an owner's sign-in. Ama then takes the counter back
        // with her PIN, so the accounts below are added by her in every case.
        if (c.withOwner) {
          signIn(*shop, UserRole::owner);
          addStaff(*shop, QStringLiteral("efua"), UserRole::owner, ownerPin);
          signInWithPin(*shop, amaPin);
        }
        addStaff(*shop, QStringLiteral("abena"), UserRole::manager, managerPin);
        // This cashier is given the Settings right explicitly, so the permission check lets the
        // import through and the rule about the keeper is what refuses it.
        addStaff(*shop, QStringLiteral("yaw"), UserRole::cashier, cashierPin,
                 StaffPermissionSet{StaffPermission::sell, StaffPermission::settings});
        if (c.withPeerAdmin) addStaff(*shop, QStringLiteral("kojo"), UserRole::admin, peerAdminPin);
        shop->recordGoldExpense(lightsExpense());
        const QString ownFile = dir.filePath(name + QStringLiteral(".json"));
        if (c.ownFile) {
          // Exported by the shop itself, so its ids match exactly; a file made elsewhere would
          // test another rule.
          ASSERT_EQ(exportPack(*shop, ownFile), ownFile);
        }
        signInWithPin(*shop, c.importerPin);
        const UserAccount importer = *shop->currentUser();
        // An owner, where there is one, is the keeper. Otherwise it is the admin the set-up made.
        const QString keeperPin = c.withOwner ? ownerPin : amaPin;
        const auto before = snapshot(*shop);

        const bool joined =
            waitForTask(shop->importDeviceSetupPackFile(true, {}, c.ownFile ? ownFile : otherShop));

        if (c.message.isEmpty()) {
          ASSERT_TRUE(joined) << shop->statusMessage().toStdString();
          // The owner moves with the terminal and still signs in there.
          EXPECT_EQ(shop->storeProfile().name, QStringLiteral("Kofi Gold"));
          // Everyone else is switched off by the move, so the terminal's active staff is the
          // importer alone, even where a second admin and an owner were present.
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
          // Only a refusal with a reason has written an access event, so only then is one row
          // taken off before the comparison.
          after.rows["audit_events"] -= 1;
        }
        expectUnchanged(before, after);
        // The shop's own file names the shop this computer already runs, and accepting it could
        // have given the terminal a new device id. The id held before has to be the one still in
        // use.
        EXPECT_EQ(shop->syncContext().deviceId, before.heldTerminal.deviceId);
        // The keeper still signs in and sees the records of before; so does
        // everybody else.
        EXPECT_FALSE(shop->needsOwnerOnboarding());
        // All three PINs are tried after the refusal, and each operator must still see the one
        // expense. An import that had half switched the scope would show an empty list.
        for (const QString& pin : {keeperPin, managerPin, cashierPin}) {
          signInWithPin(*shop, pin);
          EXPECT_EQ(shop->goldExpenses().size(), 1u);
        }
      });
}

// A fresh computer joined from the set-up gets its keeper with the join:
// the person named there signs in with their PIN, manages the counter's
// staff and sells, and the sale reaches the cloud once.
TEST_F(ControllerSetupPacks, AFreshComputerJoinsWithItsKeeperWhoSignsInSellsAndSyncsTheSaleOnce) {
  const auto main = onboardedAndLinked(QStringLiteral("main"));
  const QString packJson = main->generateDeviceSetupPackJson();
  const QString packFile = writeFile(QStringLiteral("ama.json"), packJson.toUtf8());
  struct Case {
    const char* name;
    std::function<QCoro::Task<bool>(VelmorantController&)> join;
  };
  forEachCase<Case>(
      {
          {"by the link file",
           [&](VelmorantController& c) {
             return c.importDeviceSetupPackFile(false, {}, packFile, kojo());
           }},
          {"by a setup code",
           [&](VelmorantController& c) {
             return c.joinExistingShopWithSetupCode({}, setupCodeOf(packJson), kojo());
           }},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto counter = start(withProvisioning(), QStringLiteral("counter%1").arg(++folder));
        ASSERT_TRUE(counter->needsOwnerOnboarding());

        ASSERT_TRUE(waitForTask(c.join(*counter))) << counter->statusMessage().toStdString();

        // The keeper is the joined shop's admin on this computer, signed in
        // with a shift of the joined scope.
        const SyncContext scope = counter->syncContext();
        EXPECT_EQ(scope.storeId, main->syncContext().storeId);
        ASSERT_TRUE(counter->currentUser().has_value());
        const UserAccount keeper = *counter->currentUser();
        EXPECT_EQ(keeper.displayName, QStringLiteral("Kojo Joiner"));
        // The keeper becomes an admin here, although the pack names the role "cashier" for the
        // device: someone must be able to add the counter's own staff.
        EXPECT_EQ(keeper.role, UserRole::admin);
        EXPECT_EQ(keeper.storeId, scope.storeId);
        EXPECT_EQ(keeper.deviceId, scope.deviceId);
        EXPECT_TRUE(keeper.hasPermission(StaffPermission::userManagement));
        // The mapping remembers who keeps this computer, which is later the account that may
        // replace its shop.
        EXPECT_EQ(Access::repository(*counter).getLocalCloudIdentityMapping()->localOwnerAdminId,
                  keeper.id);
        // The join opens a shift as well. It has to belong to the joined device, or the first sale
        // would name a shift of another scope.
        ASSERT_TRUE(counter->activeSession().has_value());
        EXPECT_EQ(counter->activeSession()->deviceId, scope.deviceId);
        EXPECT_FALSE(counter->needsOwnerOnboarding());
        const auto created = auditEvents(*counter, QStringLiteral("staff.created"));
        ASSERT_EQ(created.size(), 1u);
        EXPECT_EQ(created[0].entityId, keeper.id);

        // The PIN given opens the counter; the keeper adds its cashier.
        signInWithPin(*counter, QStringLiteral("5820"));
        EXPECT_EQ(counter->currentUser()->id, keeper.id);
        // Added after signing in with the new PIN, so this also proves that the keeper has the
        // right to manage staff.
        addStaff(*counter, QStringLiteral("efua"), UserRole::cashier, QStringLiteral("6284"));
        signInWithPin(*counter, QStringLiteral("6284"));

        // The sale syncs with the join's cloud link, and only once.
        const Sale sale = sellOne(*counter, 40);
        // One run does both: it makes the cloud link and then sends what had been queued since the
        // join.
        waitForTask(counter->runPeriodicSyncProtection(true));
        EXPECT_EQ(counter->terminalProfile().cloudProvisioningStatus,
                  CloudProvisioningStatus::linked);
        // An empty queue alone would not show where the tasks went, so the next lines look for the
        // sale in the cloud.
        EXPECT_TRUE(counter->syncTasks().empty());
        EXPECT_EQ(cloudMutations(QStringLiteral("sale"), sale.id).size(), 1u);
        expectEveryCloudSaleHasItsCloudShift();
      });
}

// The set-up's join names its keeper before anything is read or written:
// the link file named here does not even exist. A computer whose people
// sign in takes no keeper from a join.
TEST_F(ControllerSetupPacks, AJoinsKeeperIsCheckedBeforeTheLinkIsReadAndNothingIsWritten) {
  const QString absent = dir.filePath(QStringLiteral("absent.json"));
  const QString name = QStringLiteral("Enter the name of the person joining this computer.");
  const QString pinForm = QStringLiteral("PIN must be exactly 4 digits.");
  struct Case {
    const char* name;
    std::optional<Keeper> keeper;
    QString message;
    // True for the one case where a valid keeper is refused because the computer already has staff
    // of its own.
    bool setUpShop = false;
  };
  forEachCase<Case>(
      {
          {"no keeper", std::nullopt, name},
          {"a blank name", Keeper{.displayName = "  ", .pin = "5820"}, name},
          {"a PIN with a letter", Keeper{.displayName = "Kojo", .pin = "58a0"}, pinForm},
          {"a PIN of three digits", Keeper{.displayName = "Kojo", .pin = "582"}, pinForm},
          {"a PIN of Arabic-Indic digits",
           Keeper{.displayName = "Kojo", .pin = "\u0665\u0668\u0662\u0660"}, pinForm},
          {"the PIN of this computer's cashier", Keeper{.displayName = "Kojo", .pin = "6284"},
           "This PIN is already used by another operator."},
          {"a keeper on a computer whose staff sign in", kojo(),
           "This computer already has staff who sign in. Add this counter's people on the Staff "
           "page.",
           true},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString folderName = QStringLiteral("keeper%1").arg(++folder);
        const auto counter =
            c.setUpShop ? onboardedOffline(folderName) : start(withProvisioning(), folderName);
        if (!c.setUpShop) {
          // A cashier of its own, but nobody who manages it: the set-up shows.
          const SyncContext& scope = counter->syncContext();
          // The account is written straight to the database with an id, a scope and a hashed PIN.
          // It makes "6284" a PIN in use on this computer, which the case with the taken PIN
          // needs.
          Access::repository(*counter).saveUser(
              UserAccount{.id = QStringLiteral("user_yaw"),
                          .username = QStringLiteral("yaw"),
                          .displayName = QStringLiteral("Yaw"),
                          .tenantId = scope.tenantId,
                          .storeId = scope.storeId,
                          .branchId = scope.branchId,
                          .deviceId = scope.deviceId,
                          .pinHash = PinAuthService::hashPin(QStringLiteral("6284"))});
          // The account went in behind the controller, so the sign-in service is told to read the
          // staff again.
          Access::refreshAuthService(*counter);
          // A cashier alone does not end the set-up, which is why the keeper can still be asked
          // for here.
          ASSERT_TRUE(counter->needsOwnerOnboarding());
        }
        const auto before = snapshot(*counter);

        EXPECT_FALSE(waitForTask(counter->importDeviceSetupPackFile(true, {}, absent, c.keeper)));
        EXPECT_EQ(counter->statusMessage(), QStringLiteral("Import setup file failed: ") + c.message);
        // The same keeper through the other way in: same words, other prefix. The comparison after
        // it covers both attempts.
        EXPECT_FALSE(waitForTask(counter->joinExistingShopWithSetupCode(
            {}, QStringLiteral("VELMORANT-SETUP:e30"), c.keeper)));
        EXPECT_EQ(counter->statusMessage(), QStringLiteral("Join shop failed: ") + c.message);
        expectUnchanged(before, snapshot(*counter));
      });
}

// A join whose writes fail at the disk leaves no half-made keeper: after a
// restart the computer holds neither the account nor the joined shop, and
// shows its set-up.
TEST_F(ControllerSetupPacks, AJoinThatCannotBeWrittenLeavesNoHalfMadeKeeper) {
  const auto main = onboardedAndLinked(QStringLiteral("main"));
  const QString packFile =
      writeFile(QStringLiteral("ama.json"), main->generateDeviceSetupPackJson().toUtf8());
  testing::FaultyVfs disk;
  auto counter = start(withProvisioning(), QStringLiteral("counter"));
  const auto before = snapshot(*counter);
  // Armed only after the start and the snapshot, so opening the database works. A write to the
  // database file fails when its bytes hold the keeper's name, and the high count lets retries
  // fail as well.
  disk.arm({.call = testing::FaultyVfs::Call::write,
            .file = testing::FaultyVfs::fileNamed("velmorant.db"),
            .bytesHolding = "Kojo Joiner",
            .count = 1000});

  EXPECT_FALSE(waitForTask(counter->importDeviceSetupPackFile(false, {}, packFile, kojo())));

  // Shows that the fault was really met. Without it, a join refused for some other reason would
  // pass the checks below.
  EXPECT_GT(disk.failures(), 0);
  EXPECT_FALSE(counter->currentUser().has_value());
  // The controller is shut down while the disk still fails, so closing cannot complete the write
  // after all. Only then is the disk repaired for the restart.
  counter->dispose();
  counter.reset();
  disk.disarm();
  const auto restarted = start(withProvisioning(), QStringLiteral("counter"));
  const auto after = snapshot(*restarted);
  EXPECT_TRUE(before.users == after.users);
  EXPECT_TRUE(before.mapping == after.mapping);
  EXPECT_TRUE(before.registration == after.registration);
  EXPECT_TRUE(restarted->needsOwnerOnboarding());
  // The PIN belongs to nobody, so no trace of the keeper survived in the staff either.
  EXPECT_FALSE(restarted->authenticateByPin(QStringLiteral("5820")));
}

// A computer set up as a shop of its own joins the main shop from Settings
// with its keeper signed in: the keeper's shift, the settings and the sync
// follow the joined shop at once. The shift left behind is closed where it
// was, with its sale, which never leaves the computer; every sale the cloud
// receives comes with the shift it names.
TEST_F(ControllerSetupPacks, ASettingsJoinMovesTheShiftAndTheSettingsSoNothingIsRefused) {
  const auto main = onboardedAndLinked(QStringLiteral("main"));
  const QString path = dir.filePath(QStringLiteral("ama.tillvane-device-setup.json"));
  ASSERT_EQ(exportPack(*main, path), path);

  // Its own cloud link refused, the second computer sold in its own shop.
  auto second = onboardedOffline(QStringLiteral("second"));
  // Kept without a link of its own, as a computer linked to its cloud shop cannot join another.
  // The override is taken away again before the import, so that the joined shop can be linked.
  Access::state(*second).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
  const Sale beforeJoin = sellOne(*second, 40);
  ASSERT_TRUE(second->activeSession().has_value());
  // Shift, keeper and scope are copied before the join, since the controller's own values are
  // replaced by it.
  const SessionRecord oldShift = *second->activeSession();
  const UserAccount keeper = *second->currentUser();
  const SyncContext oldScope = second->syncContext();
  Access::state(*second).cloudProvisioning = {};

  ASSERT_TRUE(waitForTask(second->importDeviceSetupPackFile(
      true, QStringLiteral("Linked shop computer"), path)))
      << second->statusMessage().toStdString();

  const SyncContext joined = second->syncContext();
  ASSERT_EQ(joined.storeId, main->syncContext().storeId);
  ASSERT_TRUE(second->currentUser().has_value());
  EXPECT_EQ(second->currentUser()->id, keeper.id);
  // The keeper's shift is one of the joined scope.
  ASSERT_TRUE(second->activeSession().has_value());
  const SessionRecord shift = *second->activeSession();
  // A new id, not the old shift moved over. The old one keeps its sale and its scope, and the
  // keeper goes on working in a fresh one.
  EXPECT_NE(shift.id, oldShift.id);
  EXPECT_EQ(shift.tenantId, joined.tenantId);
  EXPECT_EQ(shift.storeId, joined.storeId);
  EXPECT_EQ(shift.deviceId, joined.deviceId);
  EXPECT_TRUE(shift.closedAt == std::nullopt);
  // The one left behind is closed in its own scope, its cash not counted.
  std::optional<SessionRecord> left;
  for (const SessionRecord& session : Access::repository(*second).listSessions(
           {.tenantId = oldScope.tenantId, .storeId = oldScope.storeId, .deviceId = oldScope.deviceId})) {
    if (session.id == oldShift.id) left = session;
  }
  ASSERT_TRUE(left.has_value());
  EXPECT_TRUE(left->closedAt.has_value());
  EXPECT_DOUBLE_EQ(left->expectedCash, beforeJoin.totalAmount);
  // Nobody counted the drawer, so the closing cash is set to the expected amount, here the total
  // of the one cash sale, and the note on the shift says that it was not counted.
  EXPECT_DOUBLE_EQ(left->closingCash, beforeJoin.totalAmount);
  EXPECT_EQ(left->notes, QStringLiteral("Closed when this computer joined the shop \"Ama Gold "
                                        "Traders\"; the drawer was not counted."));
  const auto closes = auditEvents(*second, QStringLiteral("shift.closed"));
  ASSERT_EQ(closes.size(), 1u);
  EXPECT_EQ(closes[0].entityId, oldShift.id);
  // The reason sets this close apart from one made by an operator at the end of a day.
  EXPECT_EQ(detailsOf(closes[0])["reason"], "device_joined_shop");
  // The settings are the joined scope's.
  EXPECT_EQ(second->systemSettings().tenantId, joined.tenantId);
  EXPECT_EQ(second->systemSettings().storeId, joined.storeId);

  // A day at the counter: nothing is refused.
  EXPECT_NO_THROW(second->updateDiscountTaxSettings(0, 20));
  EXPECT_EQ(second->statusMessage(), QStringLiteral("System settings saved"));
  const Sale sale = sellOne(*second, 50);
  // The sale goes into the shift the join opened, which ties the old keeper to the new scope.
  EXPECT_EQ(sale.sessionId, shift.id);
  // The rate of 20 was set a moment ago, so tax on the sale shows that the sell flow uses the
  // joined scope's settings.
  EXPECT_GT(sale.taxAmount, 0);
  ASSERT_TRUE(waitForTask(second->closeSession(sale.totalAmount)))
      << second->statusMessage().toStdString();
  ASSERT_TRUE(waitForTask(second->openShift(100))) << second->statusMessage().toStdString();
  waitForTask(second->runPeriodicSyncProtection(true));

  EXPECT_EQ(second->terminalProfile().cloudProvisioningStatus, CloudProvisioningStatus::linked);
  EXPECT_TRUE(second->syncTasks().empty()) << "every change of the joined scope reached the cloud";
  EXPECT_EQ(cloudMutations(QStringLiteral("sale"), sale.id).size(), 1u);
  const auto shiftInCloud = cloudMutations(QStringLiteral("session"), shift.id);
  ASSERT_FALSE(shiftInCloud.empty());
  // The shift may reach the cloud more than once, open and then closed. The last state is the one
  // that counts, and it has to be closed.
  EXPECT_FALSE(shiftInCloud.back().at("payload").at("closedAt").is_null());
  // The sale from before the join belongs to the shop left behind, so it is not sent under the new
  // one.
  EXPECT_TRUE(cloudMutations(QStringLiteral("sale"), beforeJoin.id).empty());
  const auto settings = cloudMutations(QStringLiteral("system_settings"));
  ASSERT_FALSE(settings.empty());
  EXPECT_EQ(settings.back().at("payload").at("defaultTaxRate"), 20);
  expectEveryCloudSaleHasItsCloudShift();
}

// A terminal that joined a shop refuses a link file of another branch of the
// same shop while it holds staff or records: they would stay in the branch
// it left, and nobody could sign in again. The refusal names the branch the
// terminal belongs to, is audited, and changes nothing.
TEST_F(ControllerSetupPacks, AJoinedTerminalRefusesAnotherBranchOfItsShopAndEveryoneStillSignsIn) {
  const auto main = onboardedAndLinked(QStringLiteral("main"));
  const QString packFile =
      writeFile(QStringLiteral("ama.json"), main->generateDeviceSetupPackJson().toUtf8());
  const SyncContext shop = main->syncContext();
  // Made directly with the real tenant and store ids and an invented branch and device, as a
  // second branch of the same shop would issue it.
  const QString otherBranch =
      DeviceSetupPack::create({.shopName = QStringLiteral("Ama Gold Traders"),
                               .branchName = QStringLiteral("Kejetia"),
                               .localTenantId = shop.tenantId,
                               .localStoreId = shop.storeId,
                               .localBranchId = QStringLiteral("branch_kejetia"),
                               .issuerDeviceId = QStringLiteral("device_kejetia")})
          .toJson();
  const QString otherBranchFile = writeFile(QStringLiteral("kejetia.json"), otherBranch.toUtf8());
  // The terminal's own branch appears with its id, the file's with its name, so the user can tell
  // which of the two is meant.
  const QString refusal = QStringLiteral("This computer already belongs to Branch ") +
                          shop.branchId +
                          QStringLiteral(" of the shop \"Ama Gold Traders\", and this link file "
                                         "is for Kejetia. Nothing was changed here.");
  struct Case {
    const char* name;
    std::function<QCoro::Task<bool>(VelmorantController&)> join;
    QString message;
    const char* action;
  };
  forEachCase<Case>(
      {
          {"the link file",
           [&](VelmorantController& c) {
             return c.importDeviceSetupPackFile(true, {}, otherBranchFile);
           },
           "Import setup file failed: " + refusal, "Import setup file"},
          {"its setup code",
           [&](VelmorantController& c) {
             return c.joinExistingShopWithSetupCode({}, setupCodeOf(otherBranch));
           },
           "Join shop failed: " + refusal, "Join shop"},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const auto counter = start(withProvisioning(), QStringLiteral("counter%1").arg(++folder));
        ASSERT_TRUE(waitForTask(counter->importDeviceSetupPackFile(false, {}, packFile, kojo())))
            << counter->statusMessage().toStdString();
        // Not linked to the cloud yet, as a joined counter is until it
        // reaches the internet.
        Access::state(*counter).cloudProvisioning = [](bool) -> QCoro::Task<bool> {
          co_return false;
        };
        addStaff(*counter, QStringLiteral("efua"), UserRole::cashier, QStringLiteral("6284"));
        // With a cashier and a sale on it, the terminal holds both things that would be stranded
        // in the branch it left.
        sellOne(*counter, 40);
        const auto before = snapshot(*counter);

        EXPECT_FALSE(waitForTask(c.join(*counter)));

        EXPECT_EQ(counter->statusMessage(), c.message);
        auto after = snapshot(*counter);
        const auto denied = auditEvents(*counter, QStringLiteral("access.denied"));
        ASSERT_EQ(denied.size(), 1u);
        EXPECT_EQ(detailsOf(denied[0])["reason"], "other_branch_of_joined_shop");
        EXPECT_EQ(detailsOf(denied[0])["action"], c.action);
        // Only the refusal's own access event may have been added.
        after.rows["audit_events"] -= 1;
        expectUnchanged(before, after);
        EXPECT_EQ(counter->syncContext().branchId, shop.branchId);
        // Both the keeper and the cashier sign in and see the sale, which shows that neither the
        // accounts nor the records have moved.
        for (const QString& pin : {QStringLiteral("5820"), QStringLiteral("6284")}) {
          signInWithPin(*counter, pin);
          EXPECT_EQ(counter->sales().size(), 1u);
        }
      });
}

// A join keeps no contact detail that is not the joined shop's: not the
// starter shop's invented numbers on a fresh computer, nor the details of the
// shop a computer ran before. The counter names what is still to be filled
// in, prints no invented number and offers no gold MoMo payment on a
// number that is not the shop's; the default settings a join starts from are named
// until the shop's tax and payment settings are saved here, across a restart.
TEST_F(ControllerSetupPacks, AJoinKeepsNoOtherShopsContactDetailsAndNamesWhatIsStillToSet) {
  const auto main = onboardedOffline(QStringLiteral("main"));
  // The rate is set on the main shop to show that it does not travel with the link file: the
  // counter starts at 0 and says that its tax settings are still open.
  main->updateDiscountTaxSettings(0, 20);  // the shop charges 20 %
  const QString packFile =
      writeFile(QStringLiteral("ama.json"), main->generateDeviceSetupPackJson().toUtf8());
  // Every field that must be cleared is filled here, so one left behind by the join would show up.
  const StoreProfileInput kofiDetails{.name = QStringLiteral("Kofi Gold"),
                                      .phone = QStringLiteral("0244 777 888"),
                                      .email = QStringLiteral("kofi@kofigold.test"),
                                      .address = QStringLiteral("3 Adum Road, Kumasi"),
                                      .mobileMoneyNumber = QStringLiteral("0551 777 888"),
                                      .receiptFooter = QStringLiteral("Thank you for buying at Kofi"),
                                      .taxDisplayName = QStringLiteral("VAT"),
                                      .taxRegistrationNumber = QStringLiteral("GH-KOFI-1")};
  // The details the counter asks for, in the order it names them. E-mail and receipt footer are
  // cleared by the join too but are not asked for.
  const QStringList everyContactDetail{"phone", "address", "tax number", "mobile money number"};
  struct Case {
    const char* name;
    bool ranItsOwnShop;
    QString pin;  // who signs in again after the restart
  };
  forEachCase<Case>(
      {
          {"a fresh computer joined in the set-up", false, "5820"},
          {"a computer that ran its own shop, joined from Settings", true, "7391"},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString name = QStringLiteral("counter%1").arg(++folder);
        auto counter = start(withProvisioning(), name);
        std::optional<Keeper> keeper = kojo();
        if (c.ranItsOwnShop) {
          Access::state(*counter).cloudProvisioning = [](bool) -> QCoro::Task<bool> {
            co_return false;
          };
          OnboardingInput answers = wizardAnswers();
          answers.shopName = QStringLiteral("Kofi Gold");
          answers.ownerEmail = QStringLiteral("kofi@kofigold.test");
          answers.pin = c.pin;
          ASSERT_TRUE(onboard(*counter, answers)) << counter->statusMessage().toStdString();
          ASSERT_TRUE(waitForTask(counter->saveStoreProfile(kofiDetails)))
              << counter->statusMessage().toStdString();
          // This computer has staff who sign in, so the join takes no new keeper and the operator
          // already there moves along.
          keeper.reset();
        } else {
          // The fixture shows the fault: the starter shop's invented numbers.
          ASSERT_EQ(counter->storeProfile().phone, QStringLiteral("+233 000 000 000"));
          ASSERT_EQ(counter->storeProfile().mobileMoneyNumber, QStringLiteral("0550000000"));
        }

        // The confirmation is given only where a shop is replaced; the fresh computer joins
        // without it.
        ASSERT_TRUE(waitForTask(
            counter->importDeviceSetupPackFile(c.ranItsOwnShop, {}, packFile, keeper)))
            << counter->statusMessage().toStdString();

        // The joined shop's name, and nothing of any other shop's.
        const StoreProfile joined = counter->storeProfile();
        EXPECT_EQ(joined.name, QStringLiteral("Ama Gold Traders"));
        // Naming the pair type once on the first element gives the list its type, so the others
        // can be written as plain braces.
        for (const auto& [field, value] :
             {std::pair{"phone", joined.phone}, {"email", joined.email}, {"address", joined.address},
              {"mobile money", joined.mobileMoneyNumber}, {"footer", joined.receiptFooter},
              {"tax name", joined.taxDisplayName}, {"tax number", joined.taxRegistrationNumber}}) {
          EXPECT_EQ(value, std::nullopt) << field;
        }
        // The cleared profile has to be in the database as well, or the old details would be back
        // after a restart.
        EXPECT_TRUE(Access::repository(*counter).getStoreProfile() == joined);
        VelmorantController::ShopSetupGaps gaps = counter->shopSetupGaps();
        EXPECT_EQ(gaps.contactDetails, everyContactDetail);
        EXPECT_TRUE(gaps.taxSettings);
        EXPECT_TRUE(gaps.paymentSettings);
        EXPECT_EQ(counter->systemSettings().defaultTaxRate, 0);
        const auto loaded = auditEvents(*counter, QStringLiteral("settings.defaults.loaded"));
        ASSERT_EQ(loaded.size(), 1u);
        EXPECT_EQ(loaded[0].entityId, counter->systemSettings().id);
        // The event lists the defaults the join began with, as text in a fixed key order: no tax,
        // and cash, mobile money and card enabled.
        EXPECT_EQ(json::encode(detailsOf(loaded[0])),
                  QStringLiteral(R"({"reason":"device_joined_shop","defaultTaxRate":0.0,)"
                                 R"("enabledPaymentMethods":["cash","mobileMoney","card"]})"));

        // No gold MoMo payment to a number that is not the shop's, and no
        // invented number on a receipt.
        EXPECT_FALSE(counter->goldPaymentModeOptions().contains(QStringLiteral("MOMO")));
        // Nor on the starter shop's invented numbers, as a counter joined by
        // an earlier version still holds them.
        StoreProfile& held = Access::state(*counter).storeProfile;
        held.phone = QStringLiteral("+233 000 000 000");
        held.mobileMoneyNumber = QStringLiteral("0550000000");
        EXPECT_FALSE(counter->goldPaymentModeOptions().contains(QStringLiteral("MOMO")));
        const Sale sale = sellOne(*counter, 40);
        const QString receipt = counter->renderSaleReceipt(sale, std::nullopt);
        EXPECT_TRUE(receipt.startsWith(QStringLiteral("Ama Gold Traders\n"))) << receipt.toStdString();
        // The label "Tel:" is searched for as well, so a receipt that drops the number but prints
        // an empty line for it would fail.
        for (const QString& foreign :
             {QStringLiteral("Tel:"), QStringLiteral("+233 000 000 000"), kofiDetails.phone,
              kofiDetails.address, kofiDetails.receiptFooter, kofiDetails.taxRegistrationNumber}) {
          EXPECT_FALSE(receipt.contains(foreign)) << foreign.toStdString();
        }
        held.phone.reset();
        held.mobileMoneyNumber.reset();

        // The shop's tax saved here: only its payment settings are still to
        // set, after a restart too.
        counter->updateDiscountTaxSettings(0, 20);
        EXPECT_FALSE(counter->shopSetupGaps().taxSettings);
        EXPECT_TRUE(counter->shopSetupGaps().paymentSettings);
        // Closed in full before the same folder is opened again, so the gaps afterwards come from
        // what was stored.
        counter->dispose();
        counter.reset();
        counter = start(withProvisioning(), name);
        signInWithPin(*counter, c.pin);
        gaps = counter->shopSetupGaps();
        EXPECT_EQ(gaps.contactDetails, everyContactDetail);
        EXPECT_FALSE(gaps.taxSettings);
        EXPECT_TRUE(gaps.paymentSettings);
        // Any saved change to the payment methods counts as the shop having looked at them; here
        // one more method is switched on.
        counter->updatePaymentMethodEnabled(PaymentMethod::bankTransfer, true);
        EXPECT_FALSE(counter->shopSetupGaps().paymentSettings);

        // The shop's own details filled in: nothing is left to say, and
        // mobile money goes to the shop's number.
        ASSERT_TRUE(waitForTask(
            counter->saveStoreProfile({.name = QStringLiteral("Ama Gold Traders"),
                                       .phone = QStringLiteral("0244 000 111"),
                                       .address = QStringLiteral("12 Ring Road, Accra"),
                                       .mobileMoneyNumber = QStringLiteral("0244 000 222"),
                                       .taxRegistrationNumber = QStringLiteral("GH-AMA-7")})))
            << counter->statusMessage().toStdString();
        gaps = counter->shopSetupGaps();
        EXPECT_FALSE(gaps.any()) << gaps.contactDetails.join(u',').toStdString() << gaps.taxSettings
                                 << gaps.paymentSettings;
        // The same option was absent twice above, without a number and with the starter one. It
        // appears as soon as the shop's own number is there.
        EXPECT_TRUE(counter->goldPaymentModeOptions().contains(QStringLiteral("MOMO")));
        const Sale paid = sellOne(*counter, 40);
        EXPECT_TRUE(counter->renderSaleReceipt(paid, std::nullopt)
                        .contains(QStringLiteral("Tel: 0244 000 111")));
      });

  // A shop made here keeps what its owner gave, and nothing is said to be
  // missing.
  EXPECT_EQ(main->storeProfile().phone, QStringLiteral("0244 000 111"));
  EXPECT_FALSE(main->shopSetupGaps().any());
}

// A joined counter given its own shop's link file again is asked whether to
// link again, and that is all the import does: its profile and name (even
// when the file names the shop otherwise), staff, shift, sales and settings
// stay, and nothing is backed up. The import is of the file the question
// read: replaced by another shop's file while the question is open, it
// still only links the counter again. The computer that holds the shop
// refuses its own file before anything is asked.
TEST_F(ControllerSetupPacks, ItsOwnShopsLinkFileLinksAJoinedCounterAgainAndChangesNothingElse) {
  const QString otherShop = otherShopPackFile(QStringLiteral("kofi.json"));
  const auto main = onboardedOffline(QStringLiteral("main"));
  const QString packFile =
      writeFile(QStringLiteral("ama.json"), main->generateDeviceSetupPackJson().toUtf8());
  const auto counter = start(withProvisioning(), QStringLiteral("counter"));
  ASSERT_TRUE(waitForTask(counter->importDeviceSetupPackFile(false, QStringLiteral("Back counter"),
                                                             packFile, kojo())))
      << counter->statusMessage().toStdString();
  // Holds the cloud link back, so the counter stays one that may be linked again.
  Access::state(*counter).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
  ASSERT_TRUE(waitForTask(counter->saveStoreProfile({.name = QStringLiteral("Ama Gold Traders"),
                                                     .phone = QStringLiteral("0244 000 111")})));
  counter->updateDiscountTaxSettings(0, 20);
  addStaff(*counter, QStringLiteral("efua"), UserRole::cashier, QStringLiteral("6284"));
  // The keeper signs in again before the sale, so the open shift and the import are both the
  // keeper's.
  signInWithPin(*counter, QStringLiteral("5820"));
  sellOne(*counter, 40);
  const QDir backups(counter->documentsBackupDirectory());
  // Listed before the question, so a backup made at any point from here on would be noticed.
  const QStringList backupsBefore = backups.entryList(QDir::Files);

  clock.advanceSeconds(600);
  // The ids are the shop's own and only the name differs. The shop is recognised by its ids, and
  // the counter keeps the name it has.
  const QString again = writeFile(QStringLiteral("again.json"),
                                  packJsonEdited(main->generateDeviceSetupPackJson(), [](auto& a) {
                                    a.shopName = QStringLiteral("Ama Gold & Sons");
                                  }).toUtf8());
  const auto before = snapshot(*counter);
  const SystemSettings settings = counter->systemSettings();
  const SessionRecord shift = *counter->activeSession();

  const VelmorantController::SetupPackImportQuestion question =
      counter->setupPackImportQuestion(again);
  EXPECT_EQ(question.refusal, std::nullopt);
  EXPECT_EQ(question.text,
            QStringLiteral("This link file is for the shop \"Ama Gold Traders\", which this "
                           "computer already belongs to. Importing it links this computer to the "
                           "shop again; nothing else changes: its staff, shifts, records and "
                           "settings stay as they are."));
  EXPECT_EQ(question.confirmLabel, QStringLiteral("Link again"));
  // False keeps this apart from the import that moves the computer to another shop, for which the
  // label and the warning are different.
  EXPECT_FALSE(question.replacesShop);
  expectUnchanged(before, snapshot(*counter));
  ASSERT_TRUE(question.link.has_value());

  // Meanwhile somebody puts another shop's file in its place.
  ASSERT_TRUE(QFile::remove(again));
  ASSERT_TRUE(QFile::copy(otherShop, again));
  // The link read by the question is passed on, not the path, so the shop the user agreed to is
  // the one that is used. The device name given here is a new one and must have no effect.
  ASSERT_TRUE(waitForTask(counter->importDeviceSetupPackFile(
      true, QStringLiteral("Linked shop computer"), *question.link)))
      << counter->statusMessage().toStdString();

  EXPECT_EQ(counter->statusMessage(), kJoined);
  const auto after = snapshot(*counter);
  EXPECT_TRUE(after.heldStore == before.heldStore);
  EXPECT_TRUE(after.store == before.store);
  EXPECT_EQ(counter->storeProfile().name, QStringLiteral("Ama Gold Traders"));
  // The path is still remembered as the last import, although the file there now holds another
  // shop's pack.
  EXPECT_EQ(counter->lastSetupPackImportPath(), again);
  // The label from the first join stays, not the name passed with this one.
  EXPECT_EQ(after.heldTerminal.deviceLabel, QStringLiteral("Back counter"));
  EXPECT_EQ(after.registration->deviceName, before.registration->deviceName);
  EXPECT_TRUE(after.users == before.users);
  EXPECT_TRUE(counter->systemSettings() == settings);
  ASSERT_TRUE(counter->activeSession().has_value());
  EXPECT_EQ(counter->activeSession()->id, shift.id);
  EXPECT_EQ(counter->currentUser()->displayName, QStringLiteral("Kojo Joiner"));
  EXPECT_EQ(counter->sales().size(), 1u);
  EXPECT_FALSE(counter->shopSetupGaps().taxSettings);
  auto rows = after.rows;
  // Taking off the join's own event makes the row counts equal, so nothing else was added to or
  // removed from any counted table.
  rows["audit_events"] -= 1;  // the join's own
  EXPECT_EQ(rows, before.rows);
  EXPECT_EQ(backups.entryList(QDir::Files), backupsBefore);

  const QString ownFile = QStringLiteral(
      "Import setup file failed: This computer already belongs to the shop \"Ama Gold "
      "Traders\". Its link file is for joining other computers to the shop; nothing was "
      "changed here.");
  const auto mainBefore = snapshot(*main);
  // The main computer issued the file, so there it is not a renewed link but a mistake, and it is
  // refused before any question is put.
  EXPECT_EQ(main->setupPackImportQuestion(packFile).refusal, ownFile);
  expectUnchanged(mainBefore, snapshot(*main));
}

// Another shop's link file on a computer that runs a shop of its own: the
// question names what leaves every screen, with its counts, and what becomes
// of the open shift, and asking changes nothing. The import backs the
// computer's file up first, a verified copy that still holds the shop, and
// names it; where no copy can be made, nothing is joined and the disk's words
// say why.
TEST_F(ControllerSetupPacks, ReplacingAShopNamesWhatLeavesTheScreensAndBacksItsFileUpFirst) {
  const QString otherShop = otherShopPackFile(QStringLiteral("kofi.json"));
  // The path leads through a plain file, so no folder can be created there and the backup fails on
  // any file system.
  const QString blocked = writeFile(QStringLiteral("plain-file"), "x") + QStringLiteral("/docs");
  struct Case {
    const char* name;
    QString documentsFolder;  // empty: the default one
  };
  forEachCase<Case>(
      {
          {"a backup is made", {}},
          {"no backup can be made", blocked},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        testing::ControllerEnvironment variables = withProvisioning();
        if (!c.documentsFolder.isEmpty()) {
          // Put into the environment before the controller starts, as the folder belongs to the
          // terminal's configuration.
          variables.emplace_back(QStringLiteral("VELMORANT_DOCUMENTS_BACKUPS_DIR"),
                                 c.documentsFolder);
        }
        const auto shop = onboardedOffline(QStringLiteral("ama%1").arg(++folder), variables);
        // Not linked to the cloud: a linked computer joins no other shop.
        Access::state(*shop).cloudProvisioning = [](bool) -> QCoro::Task<bool> {
          co_return false;
        };
        // Gives the shop a purchase, a customer with a balance and its capital. With the second
        // customer and the sale below, each count in the question has something to count.
        testing::recordYaasPurchaseAndTheCapital(*shop, 1710);
        shop->upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("C-003"),
                                        .displayName = QStringLiteral("Esi Badu")});
        sellOne(*shop, 40);
        ASSERT_TRUE(shop->activeSession().has_value());
        const SyncContext ownScope = shop->syncContext();
        const QString backupsFolder = shop->documentsBackupDirectory();
        // The folder may already hold files, so the later comparison looks for what is new.
        const QStringList backupsBefore = QDir(backupsFolder).entryList(QDir::Files);
        const auto before = snapshot(*shop);

        const VelmorantController::SetupPackImportQuestion question =
            shop->setupPackImportQuestion(otherShop);

        EXPECT_EQ(question.refusal, std::nullopt);
        EXPECT_EQ(question.confirmLabel, QStringLiteral("Import and replace"));
        EXPECT_TRUE(question.replacesShop);
        // Compared word for word, since this is all the user has to decide on. The counts come
        // from the records made above: one sale, two customers of whom one has a balance, one gold
        // record and the capital.
        EXPECT_EQ(question.text,
                  QStringLiteral(
                      "This computer holds the shop \"Ama Gold Traders\". This link file is for "
                      "another shop, \"Kofi Gold\": importing it moves this computer to that "
                      "shop, and what it holds of \"Ama Gold Traders\" leaves every screen (it "
                      "stays in this computer's file):\n"
                      "\u2022 1 active staff account: yours, which moves to \"Kofi Gold\" so "
                      "you can still sign in\n"
                      "\u2022 1 sale\n"
                      "\u2022 2 customers, 1 of them with a balance\n"
                      "\u2022 1 gold record (purchases, sales, payments and expenses)\n"
                      "\u2022 capital of GHS 20000.00\n\n"
                      "Your open shift is closed without a drawer count. To close it with its "
                      "count, choose Cancel and close the shift first.\n\n"
                      "Before anything changes, this computer's file is backed up to ") +
                      backupsFolder +
                      QStringLiteral("; the message after the import names the copy that keeps "
                                     "\"Ama Gold Traders\"."));
        // Asking (and so Cancel) changes nothing.
        expectUnchanged(before, snapshot(*shop));

        const bool joined = waitForTask(shop->importDeviceSetupPackFile(true, {}, otherShop));

        const QStringList made =
            QDir(backupsFolder).entryList(QStringList{QStringLiteral("*.db")}, QDir::Files);
        if (!c.documentsFolder.isEmpty()) {
          EXPECT_FALSE(joined);
          // Only the beginning is compared, as the rest depends on the folder and on the words of
          // the system.
          EXPECT_TRUE(shop->statusMessage().startsWith(
              QStringLiteral("Import setup file failed: The backup of this computer's shop "
                             "\"Ama Gold Traders\" could not be made, so \"Kofi Gold\" was not "
                             "joined: Could not create the folder ")))
              << shop->statusMessage().toStdString();
          expectUnchanged(before, snapshot(*shop));
          // A failed backup leaves the terminal running in its old scope too, so the operator can
          // go on working at once.
          EXPECT_TRUE(shop->syncContext() == ownScope);
          EXPECT_EQ(shop->goldCustomerMasters().size(), 2u);
          return;
        }
        ASSERT_TRUE(joined) << shop->statusMessage().toStdString();
        QStringList newCopies = made;
        // Copies that were there before are taken out; exactly one must remain, the one this
        // import made.
        for (const QString& old : backupsBefore) newCopies.removeAll(old);
        ASSERT_EQ(newCopies.size(), 1) << newCopies.join(u',').toStdString();
        const QString copy = QDir(backupsFolder).filePath(newCopies[0]);
        // The message carries the full path of the copy, which is the only pointer a user gets to
        // the shop that has left the screens.
        EXPECT_EQ(shop->statusMessage(),
                  kJoined + QStringLiteral(" This computer's shop \"Ama Gold Traders\" was "
                                           "backed up first to ") +
                      copy + QStringLiteral("; restore that copy to get it back."));
        EXPECT_NO_THROW(SqliteLocalStore::verifyBackupIntegrity(copy));
        {
          // The copy still holds the shop the screens no longer show.
          SQLite::Database held(copy.toStdString(), SQLite::OPEN_READONLY);
          // The shop, both customers and the sale are read from the copy, which shows that it was
          // made before the import touched the records.
          EXPECT_EQ(held.execAndGet("SELECT name FROM stores").getString(), "Ama Gold Traders");
          EXPECT_EQ(held.execAndGet("SELECT count(*) FROM gold_customers").getInt(), 2);
          EXPECT_EQ(held.execAndGet("SELECT count(*) FROM sales").getInt(), 1);
        }
        EXPECT_EQ(shop->storeProfile().name, QStringLiteral("Kofi Gold"));
        // The screens follow the joined shop's scope and are empty, while the copy checked above
        // still holds all of it.
        EXPECT_TRUE(shop->goldCustomerMasters().empty());
        EXPECT_TRUE(shop->sales().empty());
        EXPECT_FALSE(shop->latestGoldCapitalState().has_value());
      });
}

}  // namespace
}  // namespace velmorant
