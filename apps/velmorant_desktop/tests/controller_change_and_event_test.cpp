// The shop's changes through the controller while the disk fails: a
// settings save, a shift close (which replaces a queued change of the
// shift), a recovery from the cloud, the product saves of a stock import, a
// shop's set-up and a join of another shop (which closes the shift left
// behind and opens the keeper's in the joined shop). The disk refuses one
// write as a full disk does, at each write of
// the change in turn; or it fails one sync, at each sync in turn, and the
// power is cut after it. Afterwards what the controller told and holds is
// what the file the restart finds holds, and every change stored there has
// its audit events beside it: they stand or fall together.

#include "controller_onboarding_fixture.h"

#include "core_domain/errors.h"
#include "data_local/sqlite_local_store.h"

#include "support/faulty_vfs.h"

#include <QCoreApplication>
#include <QDirIterator>
#include <QFile>

#include <climits>
#include <functional>
#include <string>
#include <vector>

namespace velmorant {
namespace {

using testing::ControllerOnboardingTest;
using testing::FaultyVfs;
using testing::waitForTask;

const QString kMayHaveBeenSaved = QStringLiteral("The last change may have been saved.");

using Shop = testing::RecoverableCloudShop;

// What the controller told of one change.
enum class Told { saved, notSaved, mayHaveBeenSaved };

const char* toldName(Told told) {
  switch (told) {
    case Told::saved:
      return "saved";
    case Told::notSaved:
      return "not saved";
    case Told::mayHaveBeenSaved:
      break;
  }
  return "may have been saved";
}

// A failed change: told as one that may stand when the text says so.
Told toldOfFailure(const QString& text) {
  return text.contains(kMayHaveBeenSaved) ? Told::mayHaveBeenSaved : Told::notSaved;
}

std::int64_t countOf(SQLite::Database& db, const std::string& sql,
                     const std::vector<std::string>& values = {}) {
  SQLite::Statement query(db, sql);
  for (std::size_t i = 0; i < values.size(); ++i) {
    query.bind(static_cast<int>(i) + 1, values[i]);
  }
  return query.executeStep() ? query.getColumn(0).getInt64() : 0;
}

std::int64_t eventsOf(SQLite::Database& db, const std::string& eventType,
                      const std::string& entityType) {
  return countOf(db, "SELECT COUNT(*) FROM audit_events WHERE event_type = ? AND entity_type = ?",
                 {eventType, entityType});
}

class ControllerChangesAndEvents : public ControllerOnboardingTest {
 protected:
  void SetUp() override { Shop::addTo(cloud); }

  // One change the shop makes, in units the controller tells of one by one
  // (a stock import tells of each row).
  struct Change {
    const char* name;
    // Builds the shop the trials start from, once.
    std::function<void(VelmorantController&)> arrange;
    // Makes the change on a controller started on a copy of that shop; what
    // the controller told of each unit.
    std::function<std::vector<Told>(VelmorantController&)> make;
    // Whether the controller holds each unit as made (before the restart).
    std::function<std::vector<bool>(VelmorantController&)> held;
    // The parts of each unit the file holds, counted (the record changed,
    // then each of its audit events): one more of each than the shop held
    // before is the unit stored whole.
    std::function<std::vector<std::vector<std::int64_t>>(SQLite::Database&)> parts;
  };

  // ---- The four changes

  static Change settingsSave() {
    const auto make = [](VelmorantController& controller) {
      try {
        controller.updateLanguageTheme(QStringLiteral("tw"), QStringLiteral("dark"));
        return std::vector<Told>{Told::saved};
      } catch (const std::exception& error) {
        return std::vector<Told>{toldOfFailure(errorPlainText(error))};
      }
    };
    return {
        .name = "settings save",
        .arrange =
            [](VelmorantController& controller) {
              signIn(controller, UserRole::owner);
              // A change of the settings still queued: the save replaces it.
              controller.updateLanguageTheme(QStringLiteral("en"), QStringLiteral("light"));
            },
        .make =
            [make](VelmorantController& controller) {
              signIn(controller, UserRole::owner);
              return make(controller);
            },
        .held =
            [](VelmorantController& controller) {
              return std::vector<bool>{controller.systemSettings().languageCode ==
                                       QStringLiteral("tw")};
            },
        .parts =
            [](SQLite::Database& db) {
              return std::vector<std::vector<std::int64_t>>{
                  {countOf(db,
                           "SELECT COUNT(*) FROM system_settings WHERE language_code = 'tw' "
                           "AND theme_mode = 'dark'"),
                   eventsOf(db, "settings.languageTheme.updated", "systemSettings"),
                   eventsOf(db, "sync_queue.superseded", "systemSettings")}};
            },
    };
  }

  static Change shiftClose() {
    return {
        .name = "shift close",
        .arrange =
            [](VelmorantController& controller) {
              signIn(controller, UserRole::owner);
              // An open shift whose opening cash was changed since: its
              // change is still queued when it is closed.
              ASSERT_TRUE(waitForTask(controller.openShift(50, std::nullopt)));
              ASSERT_TRUE(waitForTask(controller.openShift(80, std::nullopt)));
            },
        .make =
            [](VelmorantController& controller) {
              signIn(controller, UserRole::owner);
              // 20 short of the drawer: the difference has an event too.
              if (waitForTask(controller.closeSession(60, QStringLiteral("End of day")))) {
                return std::vector<Told>{Told::saved};
              }
              return std::vector<Told>{toldOfFailure(controller.statusMessage())};
            },
        .held =
            [](VelmorantController& controller) {
              return std::vector<bool>{!controller.activeSession().has_value()};
            },
        .parts =
            [](SQLite::Database& db) {
              return std::vector<std::vector<std::int64_t>>{
                  {countOf(db, "SELECT COUNT(*) FROM sessions WHERE closed_at IS NOT NULL"),
                   eventsOf(db, "shift.closed", "session"),
                   eventsOf(db, "shift.reconciliation_difference", "session"),
                   eventsOf(db, "sync_queue.superseded", "session")}};
            },
    };
  }

  static Change recovery() {
    return {
        .name = "recovery",
        .arrange = [](VelmorantController&) {},
        .make =
            [](VelmorantController& controller) {
              if (!waitForTask(
                      controller.loadRecoverExistingShopOptions(Shop::kEmail, Shop::kPassword))) {
                ADD_FAILURE() << controller.statusMessage().toStdString();
                return std::vector<Told>{Told::notSaved};
              }
              if (waitForTask(controller.recoverExistingShopFromCloud(
                      QStringLiteral("Back office PC"), Shop::kOptionKey,
                      QStringLiteral("Kwame Adum"), QStringLiteral("5931")))) {
                return std::vector<Told>{Told::saved};
              }
              return std::vector<Told>{toldOfFailure(controller.statusMessage())};
            },
        .held =
            [](VelmorantController& controller) {
              return std::vector<bool>{controller.syncContext().tenantId == Shop::kTenant &&
                                       controller.storeProfile().id == Shop::kStore &&
                                       controller.systemSettings().storeId == Shop::kStore};
            },
        .parts =
            [](SQLite::Database& db) {
              const std::string tenant = Shop::kTenant.toStdString();
              const std::string store = Shop::kStore.toStdString();
              return std::vector<std::vector<std::int64_t>>{
                  {countOf(db,
                           "SELECT COUNT(*) FROM local_cloud_identity_mappings "
                           "WHERE local_tenant_id = ?",
                           {tenant}),
                   countOf(db, "SELECT COUNT(*) FROM system_settings WHERE store_id = ?", {store}),
                   eventsOf(db, "device.recovered_existing_shop", "deviceRegistration")}};
            },
    };
  }

  static Change stockImport() {
    static const std::vector<QString> skus{QStringLiteral("TEA-1"), QStringLiteral("JAM-1"),
                                           QStringLiteral("SALT-1")};
    return {
        .name = "stock import",
        .arrange = [](VelmorantController&) {},
        .make =
            [](VelmorantController& controller) {
              signIn(controller, UserRole::owner);
              // As the stock page's import saves its rows: one after another,
              // each told saved or not; the report names the first failure.
              std::vector<Told> told;
              bool failedBefore = false;
              for (const QString& sku : skus) {
                VelmorantController::ProductInput row{.name = QStringLiteral("Row ") + sku,
                                                      .sku = sku,
                                                      .category = QStringLiteral("general"),
                                                      .unitPrice = 5,
                                                      .stockOnHand = 10};
                if (waitForTask(controller.saveOrUpdateProduct(std::move(row)))) {
                  told.push_back(Told::saved);
                } else {
                  told.push_back(failedBefore ? Told::notSaved
                                              : toldOfFailure(controller.statusMessage()));
                  failedBefore = true;
                }
              }
              return told;
            },
        .held =
            [](VelmorantController& controller) {
              std::vector<bool> held;
              for (const QString& sku : skus) {
                const std::vector<Product> products = controller.products();
                held.push_back(
                    std::any_of(products.begin(), products.end(),
                                [&](const Product& product) { return product.sku == sku; }));
              }
              return held;
            },
        .parts =
            [](SQLite::Database& db) {
              std::vector<std::vector<std::int64_t>> parts;
              for (const QString& sku : skus) {
                const std::string text = sku.toStdString();
                parts.push_back(
                    {countOf(db, "SELECT COUNT(*) FROM products WHERE sku = ?", {text}),
                     countOf(db,
                             "SELECT COUNT(*) FROM audit_events e JOIN products p "
                             "ON p.id = e.entity_id WHERE e.event_type = 'product.created' "
                             "AND p.sku = ?",
                             {text})});
              }
              return parts;
            },
    };
  }

  static Change shopSetUp() {
    return {
        .name = "set-up",
        .arrange = [](VelmorantController&) {},
        .make =
            [](VelmorantController& controller) {
              if (onboard(controller)) return std::vector<Told>{Told::saved};
              return std::vector<Told>{toldOfFailure(controller.statusMessage())};
            },
        .held =
            [](VelmorantController& controller) {
              return std::vector<bool>{controller.currentUser().has_value() &&
                                       controller.activeSession().has_value()};
            },
        .parts =
            [](SQLite::Database& db) {
              return std::vector<std::vector<std::int64_t>>{
                  {countOf(db,
                           "SELECT COUNT(*) FROM scoped_users WHERE display_name = 'Ama Mensah' "
                           "AND is_active = 1"),
                   eventsOf(db, "onboarding.tenant_admin_created", "staff"),
                   countOf(db, "SELECT COUNT(*) FROM sessions WHERE closed_at IS NULL"),
                   eventsOf(db, "shift.opened", "session")}};
            },
    };
  }

  // The set-up shop's admin, at the counter with a shift, joins the shop of
  // another computer's link file from Settings.
  Change settingsJoin() {
    auto other = start({}, QStringLiteral("other"));
    VelmorantController::OwnerOnboardingInput answers = wizardAnswers();
    answers.shopName = QStringLiteral("Kofi Gold");
    answers.ownerName = QStringLiteral("Kofi Boateng");
    answers.ownerEmail = QStringLiteral("kofi@kofigold.test");
    EXPECT_TRUE(onboard(*other, answers)) << other->statusMessage().toStdString();
    const std::string joinedStore = other->syncContext().storeId.toStdString();
    const QString packPath = dir.filePath(QStringLiteral("kofi.json"));
    QFile pack(packPath);
    EXPECT_TRUE(pack.open(QIODevice::WriteOnly));
    pack.write(other->generateDeviceSetupPackJson().toUtf8());
    pack.close();
    return {
        .name = "settings join",
        .arrange =
            [](VelmorantController& controller) {
              EXPECT_TRUE(onboard(controller)) << controller.statusMessage().toStdString();
            },
        .make =
            [packPath](VelmorantController& controller) {
              for (const UserAccount& user : Access::repository(controller).listUsers()) {
                if (user.role == UserRole::admin && user.isActive) {
                  Access::state(controller).currentUser = user;
                }
              }
              if (waitForTask(controller.importDeviceSetupPackFile(
                      true, QStringLiteral("Linked shop computer"), packPath))) {
                return std::vector<Told>{Told::saved};
              }
              return std::vector<Told>{toldOfFailure(controller.statusMessage())};
            },
        .held =
            [joinedStore](VelmorantController& controller) {
              const QString store = QString::fromStdString(joinedStore);
              const std::optional<SessionRecord>& shift = controller.activeSession();
              return std::vector<bool>{controller.syncContext().storeId == store &&
                                       controller.systemSettings().storeId == store && shift &&
                                       shift->storeId == store};
            },
        .parts =
            [joinedStore](SQLite::Database& db) {
              return std::vector<std::vector<std::int64_t>>{
                  {countOf(db,
                           "SELECT COUNT(*) FROM local_cloud_identity_mappings "
                           "WHERE local_store_id = ?",
                           {joinedStore}),
                   eventsOf(db, "device.joined_from_setup_pack", "deviceRegistration"),
                   countOf(db,
                           "SELECT COUNT(*) FROM sessions WHERE closed_at IS NOT NULL "
                           "AND store_id <> ?",
                           {joinedStore}),
                   eventsOf(db, "shift.closed", "session"),
                   countOf(db,
                           "SELECT COUNT(*) FROM sessions WHERE closed_at IS NULL AND store_id = ?",
                           {joinedStore}),
                   countOf(db,
                           "SELECT COUNT(*) FROM audit_events WHERE event_type = 'shift.opened' "
                           "AND store_id = ?",
                           {joinedStore}),
                   countOf(db, "SELECT COUNT(*) FROM system_settings WHERE store_id = ?",
                           {joinedStore})}};
            },
    };
  }

  // ---- The trials

  // The shop every trial of `change` starts from, built once in its folder,
  // and the parts of the change it holds already.
  QString buildShop(const Change& change) {
    const QString folder = QStringLiteral("base") + QString::number(++m_trials);
    auto controller = start({}, folder);
    change.arrange(*controller);
    m_before = change.parts(Access::store(*controller).connection());
    return dir.filePath(folder);
  }

  // A copy of that shop in a new folder; the folder's name.
  QString copyOf(const QString& shop) {
    const QString folder = QStringLiteral("trial") + QString::number(++m_trials);
    const QDir target(dir.makeDir(folder));
    QDirIterator files(shop, QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (files.hasNext()) {
      const QString from = files.next();
      const QString relative = QDir(shop).relativeFilePath(from);
      QDir().mkpath(QFileInfo(target.filePath(relative)).absolutePath());
      EXPECT_TRUE(QFile::copy(from, target.filePath(relative))) << from.toStdString();
    }
    return folder;
  }

  struct Trial {
    std::vector<Told> told;
    int points = 0;
    int failures = 0;
    bool unknownOutcome = false;
  };

  // The change made on a copy of `shop` while `fault` is armed; with
  // `powerCut`, the power fails once the controller has closed. Then what
  // was told and held is set against what the file holds.
  Trial trial(const Change& change, const QString& shop, const FaultyVfs::Fault& fault,
              bool powerCut) {
    const QString folder = copyOf(shop);
    FaultyVfs vfs;
    vfs.keepSyncedContent();
    auto controller = start({}, folder);
    SqliteLocalStore& store = Access::store(*controller);
    // With the power cut, every commit checkpoints: the checkpoints' syncs
    // are among the points, and a change whose checkpoint failed stands.
    // A full disk meets the commits' own writes.
    if (powerCut) store.setAutoCheckpointPages(1);
    const QString databasePath = store.databasePath();

    vfs.arm(fault);
    const std::vector<Told> told = change.make(*controller);
    // What the failure queued for the status line arrives.
    QCoreApplication::sendPostedEvents();
    const std::vector<bool> held = change.held(*controller);
    // The points of the change itself (the close's checkpoint comes after).
    Trial result{.told = told, .points = vfs.seen()};
    if (const std::optional<QString> failure = store.diskFailure()) {
      // Until the restart, the status line says what the disk did.
      EXPECT_EQ(controller->statusMessage(), *failure);
    }
    controller.reset();
    result.failures = vfs.failures();
    vfs.disarm();
    if (powerCut) vfs.cutPower();

    // Opened as the restart opens it: SQLite recovers what its log holds.
    SQLite::Database db(databasePath.toStdString(), SQLite::OPEN_READWRITE);
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    std::vector<std::vector<std::int64_t>> parts = change.parts(db);
    for (std::size_t unit = 0; unit < parts.size() && unit < m_before.size(); ++unit) {
      for (std::size_t part = 0; part < parts[unit].size(); ++part) {
        parts[unit][part] -= m_before[unit][part];
      }
    }
    EXPECT_EQ(parts.size(), told.size());
    EXPECT_EQ(held.size(), told.size());
    for (std::size_t unit = 0; unit < told.size() && unit < parts.size(); ++unit) {
      SCOPED_TRACE(::testing::Message() << "unit " << unit << " told " << toldName(told[unit]));
      const std::vector<std::int64_t>& found = parts[unit];
      // The change and its events stand or fall together.
      for (const std::int64_t count : found) {
        EXPECT_EQ(count, found.front()) << "the change and its audit events differ";
      }
      const bool stored = found.front() == 1;
      EXPECT_TRUE(found.front() == 0 || stored) << found.front();
      switch (told[unit]) {
        case Told::saved:
          EXPECT_TRUE(stored) << "told saved, not in the file";
          EXPECT_TRUE(held[unit]) << "told saved, not shown";
          break;
        case Told::notSaved:
          EXPECT_FALSE(stored) << "told not saved, in the file";
          EXPECT_FALSE(held[unit]) << "told not saved, shown";
          break;
        case Told::mayHaveBeenSaved:
          result.unknownOutcome = true;
          break;
      }
    }
    return result;
  }

  // Each write of the change refused in turn, as by a full disk; then each
  // sync failed in turn, with the power cut after it.
  void everyFaultOf(const Change& change) {
    SCOPED_TRACE(change.name);
    const QString shop = buildShop(change);
    struct Kind {
      const char* name;
      FaultyVfs::Call call;
      int resultCode;
      bool powerCut;
    };
    for (const Kind& kind :
         {Kind{"a full disk", FaultyVfs::Call::write, SQLITE_FULL, false},
          Kind{"a failed sync", FaultyVfs::Call::sync, SQLITE_IOERR_FSYNC, true}}) {
      SCOPED_TRACE(kind.name);
      FaultyVfs::Fault fault{.call = kind.call, .resultCode = kind.resultCode, .skip = INT_MAX};
      const Trial clean = trial(change, shop, fault, kind.powerCut);
      EXPECT_EQ(clean.failures, 0);
      for (const Told told : clean.told) EXPECT_EQ(told, Told::saved);
      ASSERT_GT(clean.points, 0);
      int unknown = 0;
      for (int skip = 0; skip < clean.points; ++skip) {
        SCOPED_TRACE(skip);
        fault.skip = skip;
        const Trial faulted = trial(change, shop, fault, kind.powerCut);
        EXPECT_EQ(faulted.failures, 1);
        if (faulted.unknownOutcome) ++unknown;
      }
      // A full disk refuses a commit before it is made; a failed sync of a
      // commit leaves it unknown.
      if (kind.call == FaultyVfs::Call::write) {
        EXPECT_EQ(unknown, 0);
      } else {
        EXPECT_GT(unknown, 0);
      }
    }
  }

  int m_trials = 0;
  std::vector<std::vector<std::int64_t>> m_before;
};

TEST_F(ControllerChangesAndEvents, ASettingsSaveAndItsEventsStandOrFallTogether) {
  everyFaultOf(settingsSave());
}

TEST_F(ControllerChangesAndEvents, AShiftCloseAndItsEventsStandOrFallTogether) {
  everyFaultOf(shiftClose());
}

TEST_F(ControllerChangesAndEvents, ARecoveryAndItsEventStandOrFallTogether) {
  everyFaultOf(recovery());
}

TEST_F(ControllerChangesAndEvents, EachImportedProductAndItsEventStandOrFallTogether) {
  everyFaultOf(stockImport());
}

TEST_F(ControllerChangesAndEvents, ASetUpWithItsShiftAndItsEventsStandOrFallTogether) {
  everyFaultOf(shopSetUp());
}

TEST_F(ControllerChangesAndEvents, AJoinWithBothShiftsItsSettingsAndItsEventsStandOrFallTogether) {
  everyFaultOf(settingsJoin());
}

}  // namespace
}  // namespace velmorant
