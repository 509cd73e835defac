// A sale or a gold buy through the controller while the disk fails one sync,
// at each sync point in turn (the commit, the checkpoint after it, the
// close), then the power is cut: the failure is named on the status line in
// the system's words and recorded in the crash log, nothing more is saved
// until the restart, and every sale reported saved is in the file the
// restart finds, which SQLite finds whole.

#include "controller_gold_test_support.h"
#include "controller_onboarding_fixture.h"

#include "core_domain/errors.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/sqlite_local_store.h"
#include "providers/gold/gold_operation_forms.h"

#include "common/safe_error_message.h"
#include "support/faulty_vfs.h"

#include <QCoreApplication>

#include <climits>
#include <optional>

namespace velmorant {
namespace {

using testing::ControllerTest;
using testing::FaultyVfs;

const QString kSavingRefused = QStringLiteral("Velmorant could not save to the disk: ");

class ControllerDiskFailures : public ControllerTest {
 protected:
  // One of the shop's saves: arranges the shop, then saves once and returns
  // the id of what the controller reported saved (none when it did not).
  struct Save {
    const char* name;
    std::function<void(VelmorantController&)> arrange;
    std::function<std::optional<QString>(VelmorantController&, int attempt)> save;
    const char* table;
  };

  // The ring the counter sells, 50 on the shelf at 25.
  static Product ring(const VelmorantController& controller) {
    const SyncContext& scope = controller.syncContext();
    return Product{.id = QStringLiteral("ring"),
                   .sku = QStringLiteral("RING"),
                   .name = QStringLiteral("Gold ring"),
                   .categoryId = QStringLiteral("general"),
                   .tenantId = scope.tenantId,
                   .storeId = scope.storeId,
                   .branchId = scope.branchId,
                   .deviceId = scope.deviceId,
                   .unitPrice = 25,
                   .stockOnHand = 50,
                   .updatedAt = UtcDateTime::fromUtcFields(2026, 1, 1)};
  }

  static std::optional<QString> checkout(VelmorantController& controller, int) {
    Access::state(controller).cart.addProduct(ring(controller), 1);
    testing::waitForTask(controller.completeCashSale(PaymentMethod::cash));
    // The counter's last word names the sale once it is saved (completed,
    // then its receipt printed or not).
    const CashierSellFlowCue& cue = controller.sellFlowCue();
    if (cue.type == CashierSellFlowCueType::checkoutFailed || !cue.saleId) {
      return std::nullopt;
    }
    return cue.saleId;
  }

  // The gold fixture's buy of 12.5 g at 5400, its reference numbered by attempt.
  static GoldBuyingTransactionForm buyForm(int attempt) {
    return testing::GoldControllerTest::buyForm(QStringLiteral("R-") + QString::number(attempt));
  }

  static std::optional<QString> goldBuy(VelmorantController& controller, int attempt) {
    const GoldBuyingTransactionForm form = buyForm(attempt);
    try {
      return controller.recordGoldBuyingTransaction(form).id;
    } catch (const StateError& error) {
      // Shown where the person is looking: the dialog shows this text.
      EXPECT_TRUE(error.message().startsWith(kSavingRefused)) << error.message().toStdString();
      return std::nullopt;
    }
  }

  // A buy as the buying dialog saves it: its refusal's text, or nothing
  // once it is saved.
  static std::optional<QString> goldBuyRefusal(VelmorantController& controller) {
    const GoldBuyingTransactionForm form = buyForm(1);
    try {
      controller.recordGoldBuyingTransaction(form);
    } catch (const std::exception& error) {
      return errorPlainText(error);
    }
    return std::nullopt;
  }

  static std::vector<Save> saves() {
    const auto ringOnTheShelf = [](VelmorantController& controller) {
      Access::repository(controller).upsertProduct(ring(controller));
    };
    return {{"checkout", ringOnTheShelf, &checkout, "sales"},
            {"gold buy", [](VelmorantController&) {}, &goldBuy, "gold_buying_transactions"}};
  }

  struct Outcome {
    std::vector<QString> saved;
    int failures = 0;
    int syncs = 0;
  };

  // One run on a fresh shop: the fault lets `skip` syncs through, counted
  // from the save on; the save (and another once the disk failed), the
  // close, then the power is cut.
  Outcome run(const Save& kind, int skip) {
    const QString folder = QStringLiteral("shop") + QString::number(++m_runs);
    FaultyVfs vfs;
    vfs.keepSyncedContent();
    auto controller = start({}, folder);
    signIn(*controller, UserRole::owner);
    Access::ensureSession(*controller);
    kind.arrange(*controller);
    SqliteLocalStore& store = Access::store(*controller);
    // Every commit checkpoints: the checkpoint's syncs are among the points.
    store.setAutoCheckpointPages(1);
    const QString databasePath = store.databasePath();
    const QString crashLogPath = controller->config().crashLogPath();

    vfs.arm({.call = FaultyVfs::Call::sync, .resultCode = SQLITE_IOERR_FSYNC, .skip = skip});
    Outcome outcome;
    const std::optional<QString> saved = kind.save(*controller, 1);
    // What the failure queued for the status line arrives.
    QCoreApplication::sendPostedEvents();
    if (saved) outcome.saved.push_back(*saved);
    if (const std::optional<QString> failure = store.diskFailure()) {
      EXPECT_TRUE(failure->startsWith(kSavingRefused + QStringLiteral("disk I/O error.")))
          << failure->toStdString();
      EXPECT_EQ(controller->statusMessage(), *failure);
      // Nothing more is saved until the restart, and the status line says so.
      EXPECT_FALSE(kind.save(*controller, 2).has_value());
      QCoreApplication::sendPostedEvents();
      EXPECT_EQ(controller->statusMessage(), *failure);
    } else {
      EXPECT_EQ(vfs.failures(), 0) << "a failed sync went untold";
    }
    controller.reset();
    outcome.failures = vfs.failures();
    outcome.syncs = vfs.seen();
    vfs.disarm();
    vfs.cutPower();

    QFile crashLog(crashLogPath);
    const QString logged =
        crashLog.open(QIODevice::ReadOnly) ? QString::fromUtf8(crashLog.readAll()) : QString();
    EXPECT_EQ(logged.count(kSavingRefused), outcome.failures) << logged.toStdString();

    SqliteLocalStore reopened(databasePath);
    SQLite::Database& db = reopened.connection();
    EXPECT_EQ(db.execAndGet("PRAGMA integrity_check").getString(), "ok");
    for (const QString& id : outcome.saved) {
      SQLite::Statement row(db,
                            std::string("SELECT COUNT(*) FROM ") + kind.table + " WHERE id = ?");
      row.bind(1, id.toStdString());
      row.executeStep();
      EXPECT_EQ(row.getColumn(0).getInt(), 1) << id.toStdString();
    }
    return outcome;
  }

  int m_runs = 0;
};

TEST_F(ControllerDiskFailures, AFailedSyncAtAnySyncPointIsToldAndLosesNoSaleReportedSaved) {
  for (const Save& kind : saves()) {
    SCOPED_TRACE(kind.name);
    const Outcome clean = run(kind, INT_MAX);
    EXPECT_EQ(clean.saved.size(), 1u);
    EXPECT_EQ(clean.failures, 0);
    ASSERT_GT(clean.syncs, 1);
    for (int skip = 0; skip < clean.syncs; ++skip) {
      SCOPED_TRACE(skip);
      const Outcome outcome = run(kind, skip);
      EXPECT_EQ(outcome.failures, 1);
    }
  }
}

// A gold buy while the disk refuses one read, at each read in turn (the
// pages read from the disk, none held in memory): the buy is refused in the
// store's words for a read, whether the read was a check before the save's
// transaction, inside it or at its commit; it is never told as a save that
// failed or may stand, nothing of it is in the file, and the store goes on:
// the same buy is saved once the disk reads again.
TEST_F(ControllerDiskFailures, AReadTheDiskRefusesDuringAGoldBuyIsToldAsAReadAndSavesNothing) {
  int told = 0;
  for (int skip = 0;; ++skip) {
    SCOPED_TRACE(skip);
    FaultyVfs vfs;
    auto controller = start({}, QStringLiteral("shop") + QString::number(++m_runs));
    signIn(*controller, UserRole::owner);
    Access::ensureSession(*controller);
    SqliteLocalStore& store = Access::store(*controller);
    sqlite3_db_release_memory(store.connection().getHandle());
    vfs.arm({.call = FaultyVfs::Call::read,
             .resultCode = SQLITE_IOERR_READ,
             .file = FaultyVfs::fileNamed("velmorant.db"),
             .skip = skip});
    const std::optional<QString> refusal = goldBuyRefusal(*controller);
    QCoreApplication::sendPostedEvents();
    const int failures = vfs.failures();
    vfs.disarm();
    if (failures == 0) {
      EXPECT_EQ(refusal, std::nullopt);
      break;
    }
    ++told;
    EXPECT_EQ(refusal, QStringLiteral("The database ") + store.databasePath() +
                           QStringLiteral(" could not be read: disk I/O error"));
    EXPECT_EQ(store.diskFailure(), std::nullopt);
    EXPECT_TRUE(controller->findGoldBuyingTransactions({}).empty());
    EXPECT_EQ(goldBuyRefusal(*controller), std::nullopt);
    EXPECT_EQ(controller->findGoldBuyingTransactions({}).size(), 1u);
  }
  EXPECT_GT(told, 3);
}

// Once the disk has stopped the store, every write it refuses is told in
// its stop sentence, which sends the shop to a restart and the disk: a
// record written by itself (the settings copy's audit record, a staff
// account), a change of the schema, a save in its transaction, a backup.
// Never SQLite's "attempt to write a readonly database", which sends it to
// the file's permissions; and nothing of them is written.
TEST_F(ControllerDiskFailures, OnceStoppedEveryWriteTheStoreRefusesIsToldInItsStopSentence) {
  FaultyVfs vfs;
  auto controller = start({}, QStringLiteral("stopped"));
  signIn(*controller, UserRole::owner);
  Access::ensureSession(*controller);
  Access::repository(*controller).upsertProduct(ring(*controller));
  SqliteLocalStore& store = Access::store(*controller);
  vfs.arm({.call = FaultyVfs::Call::sync, .resultCode = SQLITE_IOERR_FSYNC});
  EXPECT_EQ(checkout(*controller, 1), std::nullopt);
  vfs.disarm();
  QCoreApplication::sendPostedEvents();
  const QString stopped = store.diskFailure().value_or(QString());
  ASSERT_TRUE(stopped.startsWith(kSavingRefused)) << stopped.toStdString();
  const auto written = rowCounts(*controller);

  // What the person is shown of the write's failure.
  const auto told = [&](const std::function<void()>& write) {
    try {
      write();
    } catch (const std::exception& error) {
      return errorPlainText(error);
    }
    return QStringLiteral("saved");
  };
  struct Case {
    const char* name;
    std::function<QString()> refusal;
    QString expected;
  };
  testing::forEachCase<Case>(
      {
          {"the settings copy, its audit record written by itself",
           [&] { return told([&] { controller->exportSystemSettingsJson(); }); }, stopped},
          {"a staff account written by itself",
           [&] {
             return told(
                 [&] { Access::repository(*controller).saveUser(*controller->currentUser()); });
           },
           stopped},
          {"a change of the schema, as the store tells it",
           [&] {
             try {
               store.connection().exec("CREATE TABLE stray (id TEXT)");
             } catch (const std::exception& error) {
               return store.failureText(error);
             }
             return QStringLiteral("saved");
           },
           stopped},
          {"a gold buy, in its transaction",
           [&] { return goldBuyRefusal(*controller).value_or(QStringLiteral("saved")); }, stopped},
          {"a manual backup, its status cut as every backup's is",
           [&] {
             waitForTask(controller->runOperationalProtectionBackupNow());
             return controller->lastBackupResult()->documents.message.value_or(QString());
           },
           safeErrorMessage(stopped, 160)},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.refusal(), c.expected);
      });
  EXPECT_EQ(rowCounts(*controller), written);
  QCoreApplication::sendPostedEvents();
  EXPECT_EQ(controller->statusMessage(), stopped);
}

// The copy a join makes of this computer's file before it joins another
// shop: a read the disk refuses while it is made refuses the join in the
// store's words for the read, naming the database; nothing is joined.
class DiskFaultJoin : public testing::ControllerOnboardingTest {};

TEST_F(DiskFaultJoin, AReadRefusedWhileTheJoinsBackupIsMadeRefusesTheJoinInTheReadsWords) {
  QString linkFile;
  {
    auto other = start(withProvisioning(), QStringLiteral("kofi"));
    Access::state(*other).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
    VelmorantController::OwnerOnboardingInput answers = wizardAnswers();
    answers.shopName = QStringLiteral("Kofi Gold");
    answers.ownerName = QStringLiteral("Kofi Boateng");
    answers.ownerEmail = QStringLiteral("kofi@kofigold.test");
    answers.pin = QStringLiteral("7391");
    ASSERT_TRUE(onboard(*other, answers)) << other->statusMessage().toStdString();
    linkFile = dir.writeFile(QStringLiteral("kofi.json"), other->generateDeviceSetupPackJson().toUtf8());
  }
  FaultyVfs vfs;
  const auto shop = onboardedOffline(QStringLiteral("ama"));
  // Not linked to the cloud: a linked computer joins no other shop.
  Access::state(*shop).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
  const SyncContext ownScope = shop->syncContext();
  const auto rows = rowCounts(*shop);
  // A page the copy alone reads: the first of the support bundles' table.
  vfs.arm({.call = FaultyVfs::Call::read,
           .resultCode = SQLITE_IOERR_READ,
           .file = FaultyVfs::fileNamed("velmorant.db"),
           .offset = firstPageReadFromTheFile(*shop, "support_bundle_intake_records")});

  const bool joined = waitForTask(shop->importDeviceSetupPackFile(true, {}, linkFile));

  vfs.disarm();
  EXPECT_FALSE(joined);
  EXPECT_EQ(vfs.failures(), 1);
  EXPECT_EQ(shop->statusMessage(),
            QStringLiteral("Import setup file failed: The backup of this computer's shop \"Ama "
                           "Gold Traders\" could not be made, so \"Kofi Gold\" was not joined: "
                           "The database ") +
                shop->databasePath() + QStringLiteral(" could not be read: disk I/O error"));
  EXPECT_TRUE(shop->syncContext() == ownScope);
  EXPECT_EQ(shop->storeProfile().name, QStringLiteral("Ama Gold Traders"));
  EXPECT_EQ(rowCounts(*shop), rows);
  EXPECT_EQ(Access::store(*shop).diskFailure(), std::nullopt);
}

}  // namespace
}  // namespace velmorant
