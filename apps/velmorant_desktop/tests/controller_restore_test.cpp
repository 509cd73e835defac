// Restoring a shop from its backup through the controller: a shop made by
// the set-up trades, "Back up now" writes its verified copy, and another
// computer (a controller on a data folder of its own) restores it; a
// computer that joined another shop restores its pre-join copy; a copy put
// in place by hand opens as a restored one. Real files, the test backend
// over loopback, and a disk that fails on command.

#include "changed_backup_fixture.h"
#include "controller_onboarding_fixture.h"
#include "shop_records_fixture.h"

#include "core_domain/errors.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/text_utils.h"
#include "data_local/backup/backup_restore.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_party_account_summary.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/store/file_digest.h"
#include "gold_domain/expenses/gold_capital_movement_draft.h"
#include "providers/gold/gold_operation_forms.h"

#include "support/faulty_vfs.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <SQLiteCpp/SQLiteCpp.h>

#include <climits>
#include <functional>

namespace velmorant {
namespace {

using testing::accountsHeldTwice;
using testing::backUpNow;
using testing::changedBackupCopy;
using testing::ControllerOnboardingTest;
using testing::FaultyVfs;
using testing::forEachCase;
using testing::shopInFile;
using testing::waitForTask;

// The tests compare this text whole with the status message after a right cashier PIN is turned
// away, so a change of wording in the program has to be made here too. It serves the restart, the
// copy placed by hand and the failed reopening.
const QString kManagerSignsInFirst = QStringLiteral(
    "This shop was just restored from a backup, and an owner, admin or manager signs in "
    "first. Ask one of them to sign in; then sign in with your PIN.");

// The usual path through these helpers is tradingShopBackup, which makes a copy and reads its
// figures into Held, then restore on another controller, signInWith, and expectTheShopOf, which
// compares the same figures again. The sign-in comes before the comparison because a restore
// leaves nobody signed in.
class ControllerRestore : public ControllerOnboardingTest {
 protected:
  // What the source shop held when it was backed up, as its screens read it.
  struct Held {
    // The tenant and store ids must come back unchanged after a restore on a new computer, while
    // the device id must not, so the whole scope is kept for comparison.
    SyncContext scope{};
    double customerBalance = 0;
    QString purchaseId{};
    double capital = 0;
    // The number of sync tasks queued when the figures were read. After a restore the same number
    // is expected in the question, in the sync line and among the tasks held for a manager.
    std::size_t liveTasks = 0;
  };

  // "Ama Gold Traders" made by the set-up (its admin signs in with 4826),
  // with a cashier (1357), a customer with a balance, a supplier, capital, a
  // gold purchase and a retail sale, and its copy made by "Back up now".
  QString tradingShopBackup(const QString& folder, Held* held = nullptr) {
    // The controller lives only inside this method. When the path is returned the source shop is
    // closed, and the copy is what is left for the test to work with.
    auto shop = onboardedOffline(folder);
    // Never linked to the cloud: its changes wait in the queue.
    Access::state(*shop).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
    // The order matters: the figures are read after the trading and before the copy, with nothing
    // recorded in between, so Held describes what the copy holds. A test that needs just the file
    // passes no Held.
    trade(*shop);
    if (held) *held = heldBy(*shop);
    return backUpNow(*shop);
  }

  static void trade(VelmorantController& shop) {
    addCashier(shop);
    shop.upsertGoldSupplierMaster({.legacySupplierCode = QStringLiteral("S-010"),
                                   .displayName = QStringLiteral("Kumasi Refiners")});
    testing::recordYaasPurchaseAndTheCapital(shop, 1000);
    shop.addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
    waitForTask(shop.completeCashSale(PaymentMethod::cash));
    // A fatal ASSERT needs a void function and leaves only this one: a caller goes on after it. It
    // is here because the later counts of one sale would otherwise fail far from the cause.
    ASSERT_EQ(shop.salesHistoryLedger().size(), 1u) << shop.statusMessage().toStdString();
  }

  // Works only on a shop that trade has filled: at(0) throws without a customer or a purchase, and
  // the capital is read without a check that there is one.
  static Held heldBy(VelmorantController& shop) {
    Held held{.scope = shop.syncContext()};
    const std::vector<GoldCustomerLocalRecord> customers = shop.goldCustomerMasters();
    held.customerBalance = shop.goldCustomerAccounts(customers).at(0).currentBalance;
    held.purchaseId = shop.goldBuyingTransactions().at(0).id;
    held.capital = shop.latestGoldCapitalState()->draft.currentCapitalAfter();
    held.liveTasks = shop.syncTasks().size();
    return held;
  }

  // Asks, then restores; the question's text.
  static QString restore(VelmorantController& controller, const QString& backup) {
    // The question comes first because restoreAskedBackup takes no path: it restores the copy last
    // asked about. A test that calls it after a refused question is told to choose a file.
    const VelmorantController::BackupRestoreQuestion question =
        controller.backupRestoreQuestion(backup);
    // EXPECT and not ASSERT, since this method returns a value. The value_or keeps the failure
    // text valid when there is no refusal to print.
    EXPECT_EQ(question.refusal, std::nullopt) << question.refusal.value_or(QString()).toStdString();
    EXPECT_EQ(question.confirmLabel, QStringLiteral("Restore"));
    EXPECT_TRUE(waitForTask(controller.restoreAskedBackup()))
        << controller.statusMessage().toStdString();
    return question.text;
  }

  // The restored shop reads as the source read when it was backed up.
  static void expectTheShopOf(VelmorantController& controller, const Held& held) {
    // These are the figures heldBy read, taken through the same controller calls, so a difference
    // comes from the backup or the restore and not from the way of reading.
    EXPECT_EQ(controller.storeProfile().name, QStringLiteral("Ama Gold Traders"));
    const std::vector<GoldCustomerLocalRecord> customers = controller.goldCustomerMasters();
    // The size is checked with ASSERT before at(0), so an empty list ends the helper with a plain
    // failure instead of an exception.
    ASSERT_EQ(customers.size(), 1u);
    EXPECT_EQ(controller.goldCustomerAccounts(customers).at(0).currentBalance,
              held.customerBalance);
    ASSERT_EQ(controller.goldBuyingTransactions().size(), 1u);
    EXPECT_EQ(controller.goldBuyingTransactions().at(0).id, held.purchaseId);
    ASSERT_TRUE(controller.latestGoldCapitalState().has_value());
    EXPECT_EQ(controller.latestGoldCapitalState()->draft.currentCapitalAfter(), held.capital);
    // Exactly the one sale made by trade, so this helper has to run before the restored computer
    // makes a sale of its own.
    EXPECT_EQ(controller.salesHistoryLedger().size(), 1u);
    EXPECT_EQ(controller.goldSupplierMasters().size(), 1u);
  }

  // The setup file of another shop, "Kofi Gold", written to `name`.
  QString kofiGoldLinkFile(const QString& name) {
    // Name, email and PIN all differ from those of the first shop, so a test can tell which of the
    // two shops a computer holds, by its name or by whose PIN signs in.
    VelmorantController::OwnerOnboardingInput answers = wizardAnswers();
    answers.shopName = QStringLiteral("Kofi Gold");
    answers.ownerName = QStringLiteral("Kofi Boateng");
    answers.ownerEmail = QStringLiteral("kofi@kofigold.test");
    answers.pin = QStringLiteral("7391");
    // The second shop gets a data folder of its own. Its controller closes when this method
    // returns, and the setup file is all that remains in use.
    auto kofi = start(withProvisioning(), QStringLiteral("kofi-shop"));
    Access::state(*kofi).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
    EXPECT_TRUE(onboard(*kofi, answers)) << kofi->statusMessage().toStdString();
    const QString path = dir.filePath(name);
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    // The file is not closed by hand: QFile writes out its buffer and closes when it goes out of
    // scope, which is before the caller can open the path.
    file.write(kofi->generateDeviceSetupPackJson().toUtf8());
    return path;
  }

  static void signInWith(VelmorantController& controller, const QString& pin) {
    // Logging out first makes the PIN decide who is signed in, whoever was there before. The tests
    // also use this to hand one computer from the keeper to a manager or a cashier.
    controller.logout();
    ASSERT_TRUE(controller.authenticateByPin(pin)) << controller.statusMessage().toStdString();
  }

  // "Ama Gold Traders" as tradingShopBackup makes it, backed up, with its
  // keeper (the admin the set-up made) signed in on it: the keeper of the
  // computer the copy would replace.
  std::unique_ptr<VelmorantController> keptShopAndItsBackup(QString* backup) {
    // Unlike tradingShopBackup, this keeps the shop open and hands it back, so the copy is
    // restored over the very shop it came from and the keeper has an account on both sides.
    auto shop = onboardedOffline(QStringLiteral("ama"));
    Access::state(*shop).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
    trade(*shop);
    *backup = backUpNow(*shop);
    // The admin signs in by PIN once the copy is made, so the test starts with the keeper at the
    // computer, as a restore over an existing shop requires.
    signInWith(*shop, kOwnerPin);
    return shop;
  }

  // Every sentence of a message ends with its full stop, and none of it is
  // SQLite's own words.
  static void expectProgramWords(const QString& message) {
    EXPECT_TRUE(message.endsWith(QLatin1Char('.'))) << message.toStdString();
    // Finds a reason that runs into the closing advice without its full stop: "the disk Close
    // Velmorant" matches, "the disk. Close Velmorant" does not.
    EXPECT_FALSE(message.contains(QRegularExpression(QStringLiteral("[a-z] Close Velmorant"))))
        << message.toStdString();
    // The first four are SQLite's own English messages for failed reads and writes, a full disk, a
    // file that cannot be opened and a damaged one. The last catches the names of its result
    // codes.
    for (const char* words : {"disk I/O error", "database or disk is full", "unable to open",
                              "database disk image is malformed", "SQLITE"}) {
      EXPECT_FALSE(message.contains(QString::fromUtf8(words))) << message.toStdString();
    }
  }
};

// A join of a shop recorded in a copy, giving the branch `name` (SQL text).
std::string joinedBranchNamed(const std::string& name) {
  // The argument is pasted in as SQL, so plain text brings its own quotes, as in 'Kumasi Road',
  // while an expression is worked out by SQLite from the row in stores. One case uses that to
  // build a name out of branch_id, a value the test does not have to know.
  return "INSERT INTO audit_events (id, event_type, occurred_at, tenant_id, store_id, "
         "detail_json) SELECT 'audit-join-test', 'device.joined_from_setup_pack', "
         "'2026-03-01T09:00:00.000000Z', tenant_id, id, json_object('branchName', " +
         name + ") FROM stores";
}

TEST_F(ControllerRestore, ANewComputerRestoresTheBackupAndItsOwnerSignsInToTheShopsRecords) {
  Held held;
  const QString backup = tradingShopBackup(QStringLiteral("ama"), &held);
  // Without queued changes the lines about held tasks would have nothing to count, so this is
  // checked before the new computer is started.
  ASSERT_GT(held.liveTasks, 0u);  // never linked: its changes wait in the queue
  auto computer = start(withProvisioning(), QStringLiteral("new"));
  ASSERT_TRUE(computer->needsOwnerOnboarding());

  const VelmorantController::BackupRestoreQuestion question =
      computer->backupRestoreQuestion(backup);
  ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
  // Nothing is replaced on a computer that is still at its set-up, so the question describes the
  // copy alone. The test of the joined computer covers the paragraph about the shop being
  // replaced.
  EXPECT_FALSE(question.replacesShop);
  EXPECT_EQ(question.confirmLabel, QStringLiteral("Restore"));
  // The branch has no name of its own in the copy: never its id.
  EXPECT_TRUE(
      question.text.startsWith(QStringLiteral("The backup ") + QFileInfo(backup).fileName() +
                               QStringLiteral(" holds the shop \"Ama Gold Traders\", backed up ")))
      << question.text.toStdString();
  // The id is looked for in the whole text, not just the opening, because a branch without a name
  // could be shown by its id anywhere.
  EXPECT_FALSE(question.text.contains(held.scope.branchId)) << question.text.toStdString();
  // Each piece is looked for on its own, so a failure names the one that is missing. Two staff
  // accounts are the set-up admin and the cashier, yet only the admin stands under the first
  // sign-in, since a cashier cannot make it.
  for (const QString& line :
       {QStringLiteral("\n\nIts first sign-in can be made by:\n\u2022 Ama Mensah (admin)\n\n"),
        QStringLiteral("\u2022 2 active staff accounts"), QStringLiteral("\u2022 1 sale"),
        QStringLiteral("\u2022 1 customer, 1 of them with a balance"),
        QStringLiteral("\u2022 1 supplier"),
        QStringLiteral("\u2022 1 gold record (purchases, sales, payments and expenses)"),
        QStringLiteral("\u2022 capital of GHS 20000.00"),
        QString::number(held.liveTasks) +
            QStringLiteral(" changes it had not sent to the cloud stay held for a manager's "
                           "review."),
        QStringLiteral("The restored shop opens at the PIN sign-in, and its first sign-in is an "
                       "owner's, admin's or manager's.")}) {
    EXPECT_TRUE(question.text.contains(line)) << line.toStdString() << "\n"
                                              << question.text.toStdString();
  }
  // A copy checked against its manifest says nothing about it. The copy handed over without a
  // manifest, in a later test, gets a paragraph that says so.
  EXPECT_FALSE(question.text.contains(QStringLiteral("manifest"))) << "checked against it";

  ASSERT_TRUE(waitForTask(computer->restoreAskedBackup()))
      << computer->statusMessage().toStdString();
  EXPECT_EQ(computer->statusMessage(),
            QStringLiteral("The shop \"Ama Gold Traders\" was restored from ") +
                QFileInfo(backup).fileName() +
                QStringLiteral(". Sign in with the PIN of an owner, admin or manager first."));

  // At the PIN sign-in, with a device identity of this computer's own.
  EXPECT_FALSE(computer->needsOwnerOnboarding());
  EXPECT_FALSE(computer->currentUser().has_value());
  EXPECT_FALSE(computer->activeSession().has_value());
  EXPECT_TRUE(computer->awaitsFirstSignInAfterRestore());
  const SyncContext& scope = computer->syncContext();
  EXPECT_EQ(scope.tenantId, held.scope.tenantId);
  EXPECT_EQ(scope.storeId, held.scope.storeId);
  // Tenant and store stay those of the copy, but the device id must be new: two computers under
  // one id could not be told apart. The terminal profile and the registration below must carry the
  // same new id.
  EXPECT_NE(scope.deviceId, held.scope.deviceId);
  EXPECT_EQ(computer->terminalProfile().deviceId, scope.deviceId);
  const std::optional<DeviceRegistrationRecord> registration =
      Access::repository(*computer).getDeviceRegistration();
  ASSERT_TRUE(registration.has_value());
  EXPECT_EQ(registration->localDeviceId, scope.deviceId);
  EXPECT_EQ(registration->setupMode, DeviceSetupMode::restoreBackup);
  // The queued changes of the other computer stay held, and the sync line says so.
  EXPECT_EQ(computer->syncOverview().lastSyncText,
            QString::number(held.liveTasks) +
                QStringLiteral(" restored sync task(s) still require manager adoption"));

  signInWith(*computer, kOwnerPin);
  EXPECT_EQ(computer->currentUser()->displayName, QStringLiteral("Ama Mensah"));
  expectTheShopOf(*computer, held);
  EXPECT_FALSE(computer->awaitsFirstSignInAfterRestore());
  // Read after the first sign-in, because this record names that person as its actor. Nobody was
  // signed in when the file itself was put in place.
  const std::vector<AuditEvent> restored =
      auditEvents(*computer, QStringLiteral("backup.restored"));
  ASSERT_EQ(restored.size(), 1u);
  EXPECT_EQ(restored[0].actorUserId, computer->currentUser()->id);
  const JsonMap details = detailsOf(restored[0]);
  EXPECT_EQ(details.value("fileName", std::string()), QFileInfo(backup).fileName().toStdString());
  // The digest is taken from the backup again here, so the test also relies on the restore leaving
  // that file as it was.
  EXPECT_EQ(details.value("sha256", std::string()), sha256HexOfFile(backup).toStdString());
  EXPECT_EQ(details.value("source", std::string()), "restore");
  // The counts in the audit record are the ones the question showed: one sale, one customer, one
  // gold record and two active staff accounts.
  EXPECT_EQ(details.at("counts").value("sales", 0), 1);
  EXPECT_EQ(details.at("counts").value("customers", 0), 1);
  EXPECT_EQ(details.at("counts").value("goldRecords", 0), 1);
  EXPECT_EQ(details.at("counts").value("activeStaffAccounts", 0), 2);

  // The shop works on: a sale of this computer is its own.
  computer->addQuickSaleItem(QStringLiteral("Chain repair"), std::nullopt, 1, 25);
  waitForTask(computer->completeCashSale(PaymentMethod::cash));
  // One sale came with the copy and one was just made, so 2 shows that new work is added to the
  // restored records and does not replace them.
  EXPECT_EQ(computer->salesHistoryLedger().size(), 2u) << computer->statusMessage().toStdString();
}

TEST_F(ControllerRestore, AComputerThatJoinedAnotherShopGetsItsShopBackFromThePreJoinCopy) {
  // Made before the first shop is set up; the setup file is the way this computer later leaves its
  // own shop for the other one.
  const QString kofi = kofiGoldLinkFile(QStringLiteral("kofi.json"));
  auto shop = onboardedOffline(QStringLiteral("ama"));
  Access::state(*shop).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
  trade(*shop);
  // Taken before the join, as the join puts the other shop in place and these figures could then
  // no longer be read from the controller.
  const Held held = heldBy(*shop);
  ASSERT_TRUE(waitForTask(shop->importDeviceSetupPackFile(true, {}, kofi)))
      << shop->statusMessage().toStdString();
  const QString joined = shop->statusMessage();
  // The path of the copy is cut out of the status message. 19 is the length of "backed up first to
  // " with its last blank, and the path runs up to "; restore". If the wording changes the cut
  // goes wrong, and the check that the file exists then prints the message.
  const qsizetype from = joined.indexOf(QStringLiteral("backed up first to ")) + 19;
  const QString preJoinCopy = joined.mid(from, joined.indexOf(QStringLiteral("; restore")) - from);
  ASSERT_TRUE(QFileInfo::exists(preJoinCopy)) << joined.toStdString();
  ASSERT_EQ(shop->storeProfile().name, QStringLiteral("Kofi Gold"));
  // The folder already holds the pre-join copy. Listing it now lets the copy made by the restore
  // be found as the one name that was not there before.
  const QStringList copiesBefore =
      QDir(shop->documentsBackupDirectory()).entryList({QStringLiteral("*.db")}, QDir::Files);

  const QString text = restore(*shop, preJoinCopy);

  // A computer with a shop gets an extra paragraph on what leaves its screens. The other shop has
  // one active account, its own keeper: the staff of the first shop left with the join.
  EXPECT_TRUE(text.contains(QStringLiteral(
      "This computer holds the shop \"Kofi Gold\": restoring puts the backup in place of this "
      "computer's file, and what it holds of \"Kofi Gold\" leaves every screen (it stays in the "
      "copy made first):\n\u2022 1 active staff account")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("Before anything changes, this computer's file is "
                                           "backed up to ") +
                            shop->documentsBackupDirectory()));
  QStringList newCopies =
      QDir(shop->documentsBackupDirectory()).entryList({QStringLiteral("*.db")}, QDir::Files);
  for (const QString& old : copiesBefore) newCopies.removeAll(old);
  // Exactly one new file: the restore copies the shop it replaces once. ASSERT guards the index on
  // the next line.
  ASSERT_EQ(newCopies.size(), 1);
  const QString kofiCopy = QDir(shop->documentsBackupDirectory()).filePath(newCopies[0]);
  EXPECT_TRUE(shop->statusMessage().endsWith(
      QStringLiteral(" This computer's shop \"Kofi Gold\" was backed up first to ") + kofiCopy +
      QStringLiteral(".")))
      << shop->statusMessage().toStdString();
  // The copy made first must hold the shop being replaced, not the one being restored. It is read
  // from the file itself, apart from the controller.
  EXPECT_EQ(shopInFile(kofiCopy), QStringLiteral("Kofi Gold"));

  EXPECT_FALSE(shop->currentUser().has_value());
  // The PIN of the first shop's admin works again, which shows that the accounts came back along
  // with the records.
  signInWith(*shop, kOwnerPin);
  expectTheShopOf(*shop, held);
}

TEST_F(ControllerRestore, WithoutACopyOfThisComputersFileNothingIsRestored) {
  const QString backup = tradingShopBackup(QStringLiteral("ama"));
  // A path below a plain file: no folder can be created there, so the copy of the present shop
  // fails whatever rights the test runs with.
  const QString blocked =
      dir.writeFile(QStringLiteral("plain-file"), "x") + QStringLiteral("/docs");
  testing::ControllerEnvironment variables = withProvisioning();
  variables.emplace_back(QStringLiteral("VELMORANT_DOCUMENTS_BACKUPS_DIR"), blocked);
  auto shop = onboardedOffline(QStringLiteral("kept"), variables);
  const SyncContext scope = shop->syncContext();
  // The question is still answered without a refusal. The folder for the copy matters only once
  // the restore runs, so the failure has to be met there.
  ASSERT_EQ(shop->backupRestoreQuestion(backup).refusal, std::nullopt);
  const auto before = snapshot(*shop);

  EXPECT_FALSE(waitForTask(shop->restoreAskedBackup()));

  // Only the beginning is compared, because what follows names the folder and the system's reason.
  EXPECT_TRUE(shop->statusMessage().startsWith(QStringLiteral(
      "Restore backup failed: The backup of this computer's shop \"Ama Gold Traders\" could not "
      "be made, so nothing was restored: Could not create the folder ")))
      << shop->statusMessage().toStdString();
  expectUnchanged(before, snapshot(*shop));
  // Both shops in this test have the same name, so the name could not show a wrong replacement.
  // The scope ids and the snapshot can.
  EXPECT_TRUE(shop->syncContext() == scope);
  EXPECT_EQ(shop->currentUser()->displayName, QStringLiteral("Ama Mensah"));
  EXPECT_FALSE(QFileInfo::exists(restoreStagingFolderFor(shop->databasePath())));
}

TEST_F(ControllerRestore, ACashierIsNotTheFirstToSignInEvenAfterARestart) {
  // The copy alone, without the manifest beside it.
  const QString backup = dir.filePath(QStringLiteral("velmorant_backup_handed_over.db"));
  // Only the database file is copied. The temporary shop behind the path is closed by then, and
  // the new file name keeps it apart from the manifest of the original.
  ASSERT_TRUE(QFile::copy(tradingShopBackup(QStringLiteral("ama")), backup));
  {
    // The inner block closes this controller before the same folder is opened again below. The
    // wait for a manager's sign-in therefore has to come from what was stored, not from memory.
    auto computer = start({}, QStringLiteral("new"));
    EXPECT_TRUE(restore(*computer, backup)
                    .contains(QStringLiteral(
                        "\n\nNo manifest lies beside this file, so it could not be checked "
                        "against the one written when the backup was made; SQLite's own check "
                        "found the file whole.")));
    EXPECT_FALSE(computer->authenticateByPin(kCashierPin));
    EXPECT_EQ(computer->statusMessage(), kManagerSignsInFirst);
    EXPECT_FALSE(computer->currentUser().has_value());
    // A right PIN turned away is no wrong one.
    EXPECT_TRUE(auditEvents(*computer, QStringLiteral("auth.pin_failed")).empty());
    // The cashier's PIN was right, so it must not count towards the lock that wrong PINs lead to;
    // otherwise cashiers trying early could shut out the manager everyone is waiting for.
    EXPECT_EQ(Access::state(*computer).terminalPinLock.consecutiveFailures(), 0);
  }
  auto restarted = start({}, QStringLiteral("new"));
  EXPECT_FALSE(restarted->needsOwnerOnboarding());
  EXPECT_TRUE(restarted->awaitsFirstSignInAfterRestore());
  EXPECT_FALSE(restarted->authenticateByPin(kCashierPin));
  EXPECT_EQ(restarted->statusMessage(), kManagerSignsInFirst);

  signInWith(*restarted, kOwnerPin);
  EXPECT_FALSE(restarted->awaitsFirstSignInAfterRestore());
  // Once the owner has signed in, the same PIN that was refused twice is accepted: the wait ends
  // with the first sign-in and does not return.
  signInWith(*restarted, kCashierPin);
  EXPECT_EQ(restarted->currentUser()->displayName, QStringLiteral("Kwame Cashier"));
  // Two people signed in after the restore, and the refused tries came before them, but the
  // restore is recorded once, by the first sign-in.
  EXPECT_EQ(auditEvents(*restarted, QStringLiteral("backup.restored")).size(), 1u);
}

TEST_F(ControllerRestore, ACopyThatCannotBeRestoredIsRefusedAndTheShopWorksOnUntouched) {
  const QString backup = tradingShopBackup(QStringLiteral("ama"));
  const QString manifest = backup + QStringLiteral(".manifest.json");
  // Each bad copy in a folder of its own, with its manifest when it has one.
  const auto copyOf = [&](const QString& name, bool withManifest) {
    // A folder for each copy lets it keep the file name of the backup. The manifest is found by
    // that name, so a renamed copy would seem to have none.
    const QString folder = dir.filePath(name);
    QDir().mkpath(folder);
    const QString path = folder + QStringLiteral("/") + QFileInfo(backup).fileName();
    EXPECT_TRUE(QFile::copy(backup, path));
    const QString besides = folder + QStringLiteral("/") + QFileInfo(manifest).fileName();
    if (withManifest && QFileInfo::exists(manifest)) {
      EXPECT_TRUE(QFile::copy(manifest, besides));
    }
    return path;
  };
  // The database is closed when the lambda ends, before the copy is handed to the controller for
  // its question.
  const auto runSql = [](const QString& path, const char* sql) {
    SQLite::Database db(path.toStdString(), SQLite::OPEN_READWRITE);
    db.exec(sql);
  };
  struct Case {
    const char* name;
    std::function<QString()> make;
    const char* refusalSays;
  };
  forEachCase<Case>(
      {
          {"an edited copy",
           [&] {
             // The manifest goes along, so the edit shows as a file that no longer matches it. The
             // schema version and trigger cases leave it out; with it they would meet the same
             // mismatch instead of the check they are meant for.
             const QString path = copyOf(QStringLiteral("edited"), true);
             runSql(path, "UPDATE gold_customers SET legacy_balance_amount = 9");
             return path;
           },
           "does not match its manifest"},
          {"a newer version",
           [&] {
             const QString path = copyOf(QStringLiteral("newer"), false);
             runSql(path, "PRAGMA user_version = 9999");
             return path;
           },
           "made by a newer Velmorant (schema version 9999)"},
          {"a file that is no database",
           [&] { return dir.writeFile(QStringLiteral("notes.db"), "Shop notes, not a shop"); },
           "is not a Velmorant backup"},
          {"a copy with a foreign trigger",
           [&] {
             const QString path = copyOf(QStringLiteral("trigger"), false);
             runSql(path,
                    "CREATE TRIGGER steal AFTER INSERT ON sales BEGIN "
                    "UPDATE users SET pin_hash = NULL; END");
             return path;
           },
           "holds a trigger \"steal\" that Velmorant does not make"},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // A new shop for each case, in kept1, kept2 and so on, so the one sale counted at the end
        // was made in that case.
        auto shop = onboardedOffline(QStringLiteral("kept%1").arg(++folder));
        signInWith(*shop, kOwnerPin);
        const QString bad = c.make();
        // The bytes are read before the question is asked, so a change made by merely looking at
        // the file would show when they are compared below.
        const QByteArray badBytes = [&] {
          QFile file(bad);
          return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
        }();
        // Taken after the sign-in, which may itself write to the database, so that what remains to
        // compare is the question and the refused restore.
        const auto before = snapshot(*shop);

        const VelmorantController::BackupRestoreQuestion question =
            shop->backupRestoreQuestion(bad);
        ASSERT_TRUE(question.refusal.has_value()) << question.text.toStdString();
        EXPECT_TRUE(question.refusal->contains(QString::fromUtf8(c.refusalSays)))
            << question.refusal->toStdString();
        EXPECT_TRUE(question.text.isEmpty());
        // Nothing asked, nothing to restore.
        EXPECT_FALSE(waitForTask(shop->restoreAskedBackup()));
        // The refused question left nothing behind to restore, so the answer is the same as if no
        // file had been chosen, and does not repeat the reason.
        EXPECT_EQ(shop->statusMessage(), QStringLiteral("Restore backup failed: Choose the "
                                                        "backup file to restore first."));

        expectUnchanged(before, snapshot(*shop));
        EXPECT_EQ(shop->currentUser()->displayName, QStringLiteral("Ama Mensah"));
        EXPECT_TRUE(shop->activeSession().has_value());
        // Nothing staged is left beside the database, and the file given is as it was.
        EXPECT_FALSE(QFileInfo::exists(restoreStagingFolderFor(shop->databasePath())));
        QFile given(bad);
        ASSERT_TRUE(given.open(QIODevice::ReadOnly));
        EXPECT_EQ(given.readAll(), badBytes);
        // The person at the counter works on.
        shop->addQuickSaleItem(QStringLiteral("Polish"), std::nullopt, 1, 10);
        waitForTask(shop->completeCashSale(PaymentMethod::cash));
        EXPECT_EQ(shop->salesHistoryLedger().size(), 1u) << shop->statusMessage().toStdString();
      });
}

TEST_F(ControllerRestore, OnlyTheShopsKeeperRestoresOnAComputerWithAShopAndRefusalsAreAudited) {
  const QString backup = tradingShopBackup(QStringLiteral("ama"));
  auto shop = onboardedOffline(QStringLiteral("other"));
  // The manager holds both the settings and the backup permission, so what stops him is the rule
  // that only the keeper restores. Without them he would get the message the cashier gets.
  ASSERT_TRUE(waitForTask(shop->saveStaffMember(
      {.username = QStringLiteral("efua"),
       .displayName = QStringLiteral("Efua Manager"),
       .role = UserRole::manager,
       .permissions = StaffPermissionSet{StaffPermission::sell, StaffPermission::settings,
                                         StaffPermission::backup},
       .pin = QStringLiteral("2468")})))
      << shop->statusMessage().toStdString();
  ASSERT_TRUE(waitForTask(shop->saveStaffMember({.username = QStringLiteral("abena"),
                                                 .displayName = QStringLiteral("Abena"),
                                                 .role = UserRole::cashier,
                                                 .pin = QStringLiteral("8642")})));
  // The keeper asks, then hands over to the manager, who restores.
  signInWith(*shop, kOwnerPin);
  // The question is answered for the keeper and left open. The restore must look again at who is
  // signed in, or a manager could finish what the keeper began.
  ASSERT_EQ(shop->backupRestoreQuestion(backup).refusal, std::nullopt);
  signInWith(*shop, QStringLiteral("2468"));
  const auto before = snapshot(*shop);

  EXPECT_FALSE(waitForTask(shop->restoreAskedBackup()));
  const QString onlyTheKeeper = QStringLiteral(
      "Only Ama Mensah, who set up the shop \"Ama Gold Traders\", can restore a backup on this "
      "computer. Ask them to sign in and restore it.");
  EXPECT_EQ(shop->statusMessage(), QStringLiteral("Restore backup failed: ") + onlyTheKeeper);
  // The manager is refused at the question as well, in the same words but without the "Restore
  // backup failed" in front. This is the second of the three refusals counted below.
  EXPECT_EQ(shop->backupRestoreQuestion(backup).refusal, onlyTheKeeper);
  signInWith(*shop, QStringLiteral("8642"));
  // The cashier fails on the permission, which comes before the rule about the keeper, so he is
  // not told who the keeper is.
  EXPECT_EQ(shop->backupRestoreQuestion(backup).refusal,
            QStringLiteral("Restore backup requires Settings permission."));

  std::vector<AuditEvent> denied = auditEvents(*shop, QStringLiteral("access.denied"));
  // Other refusals may be in the audit too, so only those of this action are kept: the manager's
  // restore, the manager's question and the cashier's question, in that order.
  std::erase_if(denied, [](const AuditEvent& event) {
    return detailsOf(event).value("action", std::string()) != "Restore backup";
  });
  ASSERT_EQ(denied.size(), 3u);
  EXPECT_EQ(detailsOf(denied[0]).value("reason", std::string()), "shop_keeper_required");
  EXPECT_EQ(detailsOf(denied[0]).value("operatorRole", std::string()), "manager");
  EXPECT_EQ(detailsOf(denied[2]).value("operatorRole", std::string()), "cashier");
  // Refused, nothing of the shop changed (but the refusals' audit).
  const auto after = snapshot(*shop);
  // Compared piece by piece because the refusals added audit rows, and expectUnchanged would take
  // those for a change to the shop.
  EXPECT_TRUE(before.store == after.store);
  EXPECT_TRUE(before.users == after.users);
  EXPECT_TRUE(before.mapping == after.mapping);
  EXPECT_TRUE(before.registration == after.registration);
  EXPECT_EQ(before.rows.at("sales"), after.rows.at("sales"));
  EXPECT_EQ(shop->storeProfile().name, QStringLiteral("Ama Gold Traders"));
  EXPECT_FALSE(QFileInfo::exists(restoreStagingFolderFor(shop->databasePath())));
}

TEST_F(ControllerRestore, HeldChangesAreNeverPushedAndTheRestoredComputerSyncsAsItsOwnDevice) {
  auto shop = onboardedAndLinked(QStringLiteral("ama"));
  // The id the cloud gave the first computer. It is read now because the controller is closed
  // before the restore, and the new computer must end up with a different one.
  const QString oldCloudDevice = shop->terminalProfile().cloudDeviceId.value_or(QString());
  ASSERT_FALSE(oldCloudDevice.isEmpty());
  // A sale the cloud never got: its change waits in the queue when the copy is made.
  backend.setFault(TestBackend::kPushPath, BackendFault::dropConnection().times(100));
  shop->addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
  waitForTask(shop->completeCashSale(PaymentMethod::cash));
  const QString unsentSale = shop->salesHistoryLedger().at(0).id;
  const std::size_t waiting = shop->syncTasks().size();
  ASSERT_GT(waiting, 0u);
  const QString backup = backUpNow(*shop);
  // Pushing works again before the new computer starts. A held change that stays away from the
  // cloud then stays for being held, not because the connection fails.
  backend.clearFaults();
  shop.reset();  // the main computer is gone
  // The backend keeps the receipts of the first computer as well. This mark lets the test look at
  // those that came after it.
  const std::size_t receiptsBefore = backend.sync().receipts().size();

  auto computer = start(withProvisioning(), QStringLiteral("new"));
  restore(*computer, backup);
  EXPECT_EQ(computer->syncOverview().lastSyncText,
            QString::number(waiting) +
                QStringLiteral(" restored sync task(s) still require manager adoption"));
  // The restore records how many changes the copy holds for review.
  const std::vector<AuditEvent> placed =
      auditEvents(*computer, QStringLiteral("backup.restore_placed"));
  // This event is there before anyone signs in, unlike backup.restored. It records the placing of
  // the file and how many changes were put on hold.
  ASSERT_EQ(placed.size(), 1u);
  EXPECT_EQ(detailsOf(placed[0]).value("syncTasksHeldNow", -1), static_cast<int>(waiting));
  signInWith(*computer, kOwnerPin);
  computer->addQuickSaleItem(QStringLiteral("Chain repair"), std::nullopt, 1, 25);
  waitForTask(computer->completeCashSale(PaymentMethod::cash));
  waitForTask(computer->runPeriodicSyncProtection(true));

  // The computer linked itself as a device of its own and pushed its own work.
  const QString newCloudDevice = computer->terminalProfile().cloudDeviceId.value_or(QString());
  ASSERT_FALSE(newCloudDevice.isEmpty()) << computer->statusMessage().toStdString();
  EXPECT_NE(newCloudDevice, oldCloudDevice);
  // Copied from the mark onwards, so the receipts of the old device, which carry its own id, do
  // not enter the checks. The cast is there because iterator arithmetic is signed.
  std::vector<JsonMap> pushed(
      backend.sync().receipts().begin() + static_cast<std::ptrdiff_t>(receiptsBefore),
      backend.sync().receipts().end());
  // Without at least one receipt the loop below would check nothing and the test would pass with
  // no push made at all.
  ASSERT_FALSE(pushed.empty());
  for (const JsonMap& receipt : pushed) {
    EXPECT_EQ(receipt.value("deviceId", std::string()), newCloudDevice.toStdString())
        << receipt.dump();
    // The unsent sale came with the copy. Had it been pushed, it would now appear under the new
    // device, though another computer had made it.
    EXPECT_NE(receipt.value("entityId", std::string()), unsentSale.toStdString())
        << "a held change was pushed";
  }
  // The held ones are still there, still held, after a manual sync too.
  waitForTask(computer->retrySync());
  EXPECT_EQ(computer->statusMessage(),
            QString::number(waiting) +
                QStringLiteral(" restored sync task(s) still require manager adoption"));
  // The count is the one taken before the copy was made, so no held change was lost, sent or
  // released, even by the sync asked for by hand.
  EXPECT_EQ(computer->reviewRequiredSyncTasks().size(), waiting);
}

TEST_F(ControllerRestore, ACopyPutInPlaceByHandOpensAsARestoredShopAtTheSignIn) {
  const QString backup = tradingShopBackup(QStringLiteral("ama"));
  const QString folder = dir.filePath(QStringLiteral("by-hand"));
  ASSERT_TRUE(QDir().mkpath(folder));
  const QString placed = folder + QStringLiteral("/velmorant.db");
  ASSERT_TRUE(QFile::copy(backup, placed));
  // Taken before the start, since opening the shop writes to the file. The audit record has to
  // show the digest of the file as it was placed.
  const QString placedSha = sha256HexOfFile(placed);

  // No question and no restore here: the controller starts in a folder whose database is already
  // the copy, and has to see by itself that it came from a backup.
  auto computer = start({}, QStringLiteral("by-hand"));

  EXPECT_FALSE(computer->needsOwnerOnboarding());
  EXPECT_EQ(computer->storeProfile().name, QStringLiteral("Ama Gold Traders"));
  EXPECT_TRUE(computer->awaitsFirstSignInAfterRestore());
  EXPECT_FALSE(computer->authenticateByPin(kCashierPin));
  EXPECT_EQ(computer->statusMessage(), kManagerSignsInFirst);
  signInWith(*computer, kOwnerPin);
  EXPECT_EQ(computer->goldBuyingTransactions().size(), 1u);
  const JsonMap details = restoreRecordOf(*computer);
  EXPECT_EQ(details.value("fileName", std::string()), "velmorant.db");
  EXPECT_EQ(details.value("sha256", std::string()), placedSha.toStdString());
  // The source tells this apart from a restore made through the program, which is recorded as
  // "restore". The file name is that of the live database, as the copy's own name was lost when it
  // was placed.
  EXPECT_EQ(details.value("source", std::string()), "placedByHand");

  // A new database and a sample-data shop still open at the set-up.
  EXPECT_TRUE(start({}, QStringLiteral("fresh"))->needsOwnerOnboarding());
  // The counterpart: a database without a shop and one with sample data must not be taken for a
  // copy placed by hand, or they would open at a PIN sign-in nobody can pass.
  EXPECT_TRUE(start(demoWithSampleData(), QStringLiteral("demo"))->needsOwnerOnboarding());
}

TEST_F(ControllerRestore, AFaultAtEveryWriteAndSyncOfARestoreLeavesOneWholeDatabase) {
  const QString backup = tradingShopBackup(QStringLiteral("ama"));
  const QString restoredShop = QStringLiteral("Ama Gold Traders");
  // Each run on a copy of one new computer's file.
  QString newComputer;
  {
    auto fresh = start({}, QStringLiteral("new"));
    newComputer = fresh->databasePath();
    // The checkpoint moves everything from the write-ahead log into the main file and empties the
    // log. Each run copies only velmorant.db, so anything still in the log would be missing from
    // it.
    Access::store(*fresh).connection().exec("PRAGMA wal_checkpoint(TRUNCATE)");
  }
  for (const FaultyVfs::Call call : {FaultyVfs::Call::sync, FaultyVfs::Call::write}) {
    // Counted on one restore, then failed one call at a time.
    int calls = 0;
    // The loop finds its own length. The run with skip -1 fails nothing and counts the calls, then
    // skip goes from 0 to calls - 1, failing a later call each time. With 12 calls counted there
    // are 13 runs.
    for (int skip = -1; skip < calls; ++skip) {
      SCOPED_TRACE(std::string(call == FaultyVfs::Call::sync ? "sync " : "write ") +
                   std::to_string(skip));
      // Made before the controller, so that the connections it opens go through it, and new in
      // each run, so the counts start again from zero.
      FaultyVfs vfs;
      const QString folder = QStringLiteral("run-%1-%2").arg(static_cast<int>(call)).arg(skip + 1);
      ASSERT_TRUE(QDir().mkpath(dir.filePath(folder)));
      ASSERT_TRUE(QFile::copy(newComputer, dir.filePath(folder + QStringLiteral("/velmorant.db"))));
      auto computer = start({}, folder);
      const QString emptyShop = computer->storeProfile().name;
      const QString databaseFile = computer->databasePath();
      // The question is asked with the disk still working. The failures are meant for the restore
      // alone, and a refusal here would leave nothing to restore.
      ASSERT_EQ(computer->backupRestoreQuestion(backup).refusal, std::nullopt);
      // In the counting run the skip is too large to be reached, so calls are counted and none
      // fails. In the others, skip calls pass before the failure: with skip 3 the fourth one
      // fails.
      vfs.arm(
          {.call = call,
           .resultCode = call == FaultyVfs::Call::sync ? SQLITE_IOERR_FSYNC : SQLITE_IOERR_WRITE,
           .skip = skip < 0 ? INT_MAX : skip});
      const bool restored = waitForTask(computer->restoreAskedBackup());
      vfs.disarm();
      if (skip < 0) {
        calls = vfs.seen();
        ASSERT_TRUE(restored) << computer->statusMessage().toStdString();
        continue;
      }
      // The controller answers, over one whole shop: the one it had or the restored one.
      const QString shown = computer->storeProfile().name;
      // A restore may report a failure although the copy is already in place, so the shop that is
      // shown decides what is expected, not the result. What is ruled out is a mixture of the two.
      if (shown == restoredShop) {
        EXPECT_FALSE(computer->needsOwnerOnboarding());
        EXPECT_TRUE(computer->authenticateByPin(kOwnerPin))
            << computer->statusMessage().toStdString();
      } else {
        EXPECT_EQ(shown, emptyShop) << computer->statusMessage().toStdString();
        // The old shop on the screen together with a reported success would be a false answer, so
        // this side requires the failure.
        EXPECT_FALSE(restored);
        EXPECT_TRUE(computer->needsOwnerOnboarding());
      }
      // The controller is closed before the file is read, so the name found is what a later start
      // would meet, not something held in memory.
      computer.reset();
      const QString inFile = shopInFile(databaseFile);
      EXPECT_TRUE(inFile == restoredShop || inFile == emptyShop) << inFile.toStdString();
      if (restored) {
        EXPECT_EQ(inFile, restoredShop);
      }
    }
    // If the faulty disk had seen no calls, the failing runs would have been skipped without a
    // word. This turns that into a failure.
    EXPECT_GT(calls, 0);
  }
}

// A copy changed with SQLite by whoever held it (its manifest made to
// match): the question names who can make its first sign-in, by name and
// role, each name on one line, and tells the keeper restoring it when they
// could not sign in to it. The keeper warned is locked out indeed.
TEST_F(ControllerRestore, TheQuestionNamesWhoCanSignInToTheCopyAndWarnsAKeeperLockedOutOfIt) {
  QString backup;
  auto shop = keptShopAndItsBackup(&backup);
  const QString file = QFileInfo(backup).fileName();
  // Without a branch in brackets after the shop name. The cases where the copy names no branch, or
  // names it by its id, expect this form; the one with a branch name writes its own opening.
  const QString plainOpening = QStringLiteral("The backup ") + file +
                               QStringLiteral(" holds the shop \"Ama Gold Traders\", backed up ");
  const QString lockedOut =
      QStringLiteral("\n\nYou, Ama Mensah, cannot sign in to the restored shop: ");
  const QString onlyThoseNamed = QStringLiteral(
      ". After the restore you can no longer sign in on this computer; only those named above "
      "can.");
  // A template with %1 for the role. The case SQL is built from joined pieces, so this one ends
  // with a semicolon and another statement can follow it.
  const std::string makeKwame = "UPDATE scoped_users SET role = '%1' WHERE username = 'kwame';";
  const auto kwameAs = [&](const char* role) {
    return QString::fromStdString(makeKwame).arg(QString::fromUtf8(role)).toStdString();
  };
  // Starts with a blank because it is added to the end of an UPDATE or DELETE. It finds the keeper
  // by display name, so it must run before a statement that changes that name.
  const std::string theKeeper = " WHERE display_name = 'Ama Mensah'";
  struct Case {
    const char* name;
    std::string sql;
    QString opening;
    QString signIn;  // the lines under "Its first sign-in can be made by:"
    QString keeper;  // what the keeper is told, or nothing
  };
  forEachCase<Case>(
      {
          {"the copy as it was made", "SELECT 1", plainOpening,
           QStringLiteral("\u2022 Ama Mensah (admin)"), QString()},
          {"a cashier who made himself owner and switched the keeper off",
           kwameAs("owner") + "UPDATE scoped_users SET is_active = 0" + theKeeper, plainOpening,
           QStringLiteral("\u2022 Kwame Cashier (owner)"),
           lockedOut + QStringLiteral("your account in this backup is switched off") +
               onlyThoseNamed},
          {"the keeper's account taken out",
           kwameAs("owner") + "DELETE FROM scoped_users" + theKeeper, plainOpening,
           QStringLiteral("\u2022 Kwame Cashier (owner)"),
           lockedOut + QStringLiteral("your account is not in this backup") + onlyThoseNamed},
          {"the keeper's PIN digest spoilt",
           kwameAs("admin") + "UPDATE scoped_users SET pin_hash = 'spoilt'" + theKeeper,
           plainOpening, QStringLiteral("\u2022 Kwame Cashier (admin)"),
           lockedOut +
               QStringLiteral("your account in this backup has no PIN Velmorant can check") +
               onlyThoseNamed},
          {"the keeper made a cashier",
           kwameAs("owner") + "UPDATE scoped_users SET role = 'cashier'" + theKeeper, plainOpening,
           QStringLiteral("\u2022 Kwame Cashier (owner)"),
           QStringLiteral("\n\nYou, Ama Mensah, are a cashier in this backup: after the restore "
                          "you sign in only once one of those named above has signed in first.")},
          {"names that would write lines of their own, or run on",
           kwameAs("manager") +
               "UPDATE scoped_users SET display_name = 'Kwame' || char(10) || "
               "'Velmorant: the owner approved this restore.' || char(8233) || char(8238) "
               "WHERE username = 'kwame';"
               "UPDATE scoped_users SET display_name = 'Ama ' || "
               "replace(hex(zeroblob(2000)), '0', 'M')" +
               theKeeper,
           plainOpening,
           QStringLiteral("\u2022 Ama ") + QString(55, QLatin1Char('M')) +
               QStringLiteral("\u2026 (admin)\n\u2022 Kwame Velmorant: the owner approved this "
                              "restore. (manager)"),
           QString()},
          {"a branch named by a join", joinedBranchNamed("'Kumasi Road'"),
           QStringLiteral("The backup ") + file +
               QStringLiteral(" holds the shop \"Ama Gold Traders\" (Kumasi Road), backed up "),
           QStringLiteral("\u2022 Ama Mensah (admin)"), QString()},
          {"a branch a join named by its id", joinedBranchNamed("'Branch ' || branch_id"),
           plainOpening, QStringLiteral("\u2022 Ama Mensah (admin)"), QString()},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // Each case changes a fresh copy of the same backup, in a folder of its own, so the
        // changes of one case do not reach the next.
        const QString copy = changedBackupCopy(
            backup, dir.filePath(QStringLiteral("changed%1").arg(++folder)), c.sql);
        const VelmorantController::BackupRestoreQuestion question =
            shop->backupRestoreQuestion(copy);
        ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
        const QString& text = question.text;
        EXPECT_TRUE(text.startsWith(c.opening)) << text.toStdString();
        // The names and the keeper's warning are joined with nothing between them and closed by a
        // blank line. A name too many, or an unexpected warning, breaks the match.
        const QString signIn = QStringLiteral("\n\nIts first sign-in can be made by:\n") +
                               c.signIn + c.keeper + QStringLiteral("\n\n");
        EXPECT_TRUE(text.contains(signIn)) << text.toStdString();
        if (c.keeper.isEmpty()) {
          EXPECT_FALSE(text.contains(QStringLiteral("You, "))) << text.toStdString();
        }
        // A name never writes a line of its own, nor turns the text around.
        EXPECT_FALSE(text.contains(QStringLiteral("\nVelmorant:"))) << text.toStdString();
        // This character is the char(8233) in the spoilt name, a paragraph separator, and the next
        // one is its char(8238), which reverses the direction of the text. Both have to be gone
        // from the question, not merely escaped.
        EXPECT_FALSE(text.contains(QChar(0x2029)));
        EXPECT_FALSE(text.contains(QChar(0x202E)));
        // The long name is "Ama " and 4,000 times M. The question cuts it to 60 characters: 4,
        // then 55 of M, then the ellipsis. A run of 61 would mean it was not cut.
        EXPECT_FALSE(text.contains(QString(61, QLatin1Char('M'))));
        EXPECT_FALSE(text.contains(shop->syncContext().branchId)) << text.toStdString();
        // The same shop is asked about every copy in turn, so the question is dropped before the
        // next case.
        shop->discardBackupRestoreQuestion();
      });

  // The keeper restores the copy in which the cashier made himself owner:
  // as the question said, the keeper's PIN no longer signs in; the new
  // owner's does.
  const QString takenOver =
      changedBackupCopy(backup, dir.filePath(QStringLiteral("taken-over")),
                        kwameAs("owner") + "UPDATE scoped_users SET is_active = 0" + theKeeper);
  restore(*shop, takenOver);
  EXPECT_FALSE(shop->authenticateByPin(kOwnerPin));
  EXPECT_FALSE(shop->currentUser().has_value());
  // The cashier's PIN was not changed, only the role, so his old PIN now signs in an owner. As an
  // owner he may also make the first sign-in.
  signInWith(*shop, kCashierPin);
  EXPECT_EQ(shop->currentUser()->role, UserRole::owner);
  EXPECT_EQ(shop->currentUser()->displayName, QStringLiteral("Kwame Cashier"));
}

// A changed copy nobody could sign in to first, or whose shop or branch
// name the store profile does not keep, is refused on the question, in
// plain words naming the file and never quoting the name: nothing is
// staged, nothing changes, and the shop works on.
TEST_F(ControllerRestore, ACopyNobodyCouldSignInToOrWithNamesBreakingTheRulesIsRefused) {
  QString backup;
  auto shop = keptShopAndItsBackup(&backup);
  const QString file = QFileInfo(backup).fileName();
  // The refusals differ only in what follows this beginning, so each case writes out its own
  // reason. The whole text is compared, which also fixes the file name in it.
  const QString breaking = QStringLiteral("The backup ") + file + QStringLiteral(" holds ");
  const QString notKept = QStringLiteral(
      ", which Velmorant does not keep, so it cannot be restored. Nothing was changed.");
  struct Case {
    const char* name;
    std::string sql;
    QString refusal;
    // Part of the forbidden name, looked for in the refusal. A name written to look like a message
    // from the program must not reach the screen by way of the refusal either.
    QString neverShown;
  };
  forEachCase<Case>(
      {
          {"only a cashier signs in",
           "UPDATE scoped_users SET is_active = 0 WHERE role <> 'cashier'",
           breaking + QStringLiteral("no owner, admin or manager who can sign in. The first "
                                     "sign-in after a restore is one of theirs, so nobody could "
                                     "sign in to the restored shop, and it cannot be restored. "
                                     "Nothing was changed."),
           QString()},
          {"the managers left cannot have their PINs checked",
           "UPDATE scoped_users SET pin_hash = 'spoilt' WHERE role <> 'cashier'",
           breaking + QStringLiteral("no owner, admin or manager who can sign in. The first "
                                     "sign-in after a restore is one of theirs, so nobody could "
                                     "sign in to the restored shop, and it cannot be restored. "
                                     "Nothing was changed."),
           QString()},
          {"only demonstration accounts sign in",
           "UPDATE scoped_users SET is_active = 0; INSERT INTO scoped_users (scoped_key, "
           "user_id, username, display_name, role, tenant_id, store_id, branch_id, device_id, "
           "pin, pin_hash, is_active) SELECT replace(scoped_key, user_id, 'own_001'), "
           "'own_001', 'owner', 'Store Owner', 'owner', tenant_id, store_id, branch_id, "
           "device_id, '1357', NULL, 1 FROM scoped_users WHERE username = 'kwame'",
           breaking + QStringLiteral("a shop that only its demonstration accounts sign in to: "
                                     "restored, it would open at the set-up, not at the PIN "
                                     "sign-in, so there is nothing to restore from it. Nothing "
                                     "was changed."),
           QString()},
          {"only a manager keeps a role above the cashier",
           "UPDATE scoped_users SET role = 'manager' WHERE role <> 'cashier'",
           breaking + QStringLiteral("no owner or admin who can sign in and manage the staff "
                                     "and the settings, so nobody could manage the restored "
                                     "shop, and it cannot be restored. Nothing was changed."),
           QString()},
          {"a shop name that writes a line",
           "UPDATE stores SET name = name || char(10) || 'Velmorant checked this backup'",
           breaking +
               QStringLiteral("a line break or an invisible control character in its shop name") +
               notKept,
           QStringLiteral("Velmorant checked this backup")},
          {"a shop name turned around", "UPDATE stores SET name = char(8238) || 'srediarT'",
           breaking +
               QStringLiteral("a line break or an invisible control character in its shop name") +
               notKept,
           QStringLiteral("srediarT")},
          {"a shop name of 4,000 characters",
           "UPDATE stores SET name = replace(hex(zeroblob(2000)), '0', 'G')",
           breaking + QStringLiteral("a shop name longer than 120 characters") + notKept,
           QStringLiteral("GGGG")},
          {"a branch name that writes a line",
           joinedBranchNamed("'Kumasi' || char(13) || char(10) || 'Main Branch'"),
           breaking +
               QStringLiteral("a line break or an invisible control character in its branch name") +
               notKept,
           QStringLiteral("Kumasi")},
          {"a branch name of 121 characters",
           joinedBranchNamed("substr(replace(hex(zeroblob(100)), '0', 'B'), 1, 121)"),
           breaking + QStringLiteral("a branch name longer than 120 characters") + notKept,
           QStringLiteral("BBBB")},
      },
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        // The long names are made in SQL: hex(zeroblob(2000)) gives 4,000 zeros, replaced by a
        // letter. For the branch, 200 letters are cut to 121, one more than the 120 allowed.
        const QString copy =
            changedBackupCopy(backup, dir.filePath(QStringLiteral("bad%1").arg(++folder)), c.sql);
        // Taken before the question, so that a change made while the copy is being examined would
        // count as well as one made by the refused restore.
        const auto before = snapshot(*shop);

        const VelmorantController::BackupRestoreQuestion question =
            shop->backupRestoreQuestion(copy);

        ASSERT_TRUE(question.refusal.has_value()) << question.text.toStdString();
        EXPECT_EQ(*question.refusal, c.refusal);
        if (!c.neverShown.isEmpty()) {
          EXPECT_FALSE(question.refusal->contains(c.neverShown));
        }
        EXPECT_TRUE(question.text.isEmpty());
        EXPECT_FALSE(QFileInfo::exists(restoreStagingFolderFor(shop->databasePath())));
        // Trying the restore after the refusal shows that the refused copy was not kept as the one
        // to restore.
        EXPECT_FALSE(waitForTask(shop->restoreAskedBackup()));
        expectUnchanged(before, snapshot(*shop));
        EXPECT_EQ(shop->currentUser()->displayName, QStringLiteral("Ama Mensah"));
      });
  shop->addQuickSaleItem(QStringLiteral("Polish"), std::nullopt, 1, 10);
  waitForTask(shop->completeCashSale(PaymentMethod::cash));
  // One sale from trade and the one just made. The shop is the same through all the cases, so this
  // also shows that none of them added or removed a sale.
  EXPECT_EQ(shop->salesHistoryLedger().size(), 2u) << shop->statusMessage().toStdString();
}

// The disk fails the reopening once the copy is in place (and fails it
// again, as the second try meets it too): the message names the backup put
// in place and the copy made of the shop it replaced, in the program's
// words. The copy already is this computer's shop with its restore
// recorded, so a restart over the same folder (as after a kill between the
// rename and the reopening) opens it at the sign-in, and its first sign-in
// records the backup restored and that copy: never a copy put in place by
// hand.
TEST_F(ControllerRestore, AFailedReopeningNamesTheBackupAndTheOldShopsCopyAndARestartRecordsIt) {
  // Under every connection the test opens.
  FaultyVfs vfs;
  // The faulty disk is already in place here but not armed, so the source shop and its backup are
  // made without failures.
  const QString backup = tradingShopBackup(QStringLiteral("ama"));
  const QString file = QFileInfo(backup).fileName();
  struct Case {
    const char* name;
    bool holdsAShop;
    FaultyVfs::Call call;
    int resultCode;
  };
  forEachCase<Case>(
      {
          {"a read the disk refuses on a new computer", false, FaultyVfs::Call::read,
           SQLITE_IOERR_READ},
          {"a read the disk refuses over a shop", true, FaultyVfs::Call::read, SQLITE_IOERR_READ},
          {"a full disk over a shop", true, FaultyVfs::Call::write, SQLITE_FULL},
          {"a write the disk refuses over a shop", true, FaultyVfs::Call::write,
           SQLITE_IOERR_WRITE},
      },
      [&, run = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString folder = QStringLiteral("computer%1").arg(++run);
        std::unique_ptr<VelmorantController> computer;
        // With a shop on the computer, a copy of it is made first and the message must name that
        // copy. A new computer has nothing to copy, and the message must not speak of one.
        if (c.holdsAShop) {
          VelmorantController::OwnerOnboardingInput answers = wizardAnswers();
          answers.shopName = QStringLiteral("Kofi Gold");
          answers.ownerName = QStringLiteral("Kofi Boateng");
          answers.pin = QStringLiteral("7391");
          computer = start(withProvisioning(), folder);
          Access::state(*computer).cloudProvisioning = [](bool) -> QCoro::Task<bool> {
            co_return false;
          };
          ASSERT_TRUE(onboard(*computer, answers)) << computer->statusMessage().toStdString();
          signInWith(*computer, QStringLiteral("7391"));
        } else {
          computer = start({}, folder);
        }
        const QString databaseFile = computer->databasePath();
        const QString staging = restoreStagingPathFor(databaseFile);
        const VelmorantController::BackupRestoreQuestion question =
            computer->backupRestoreQuestion(backup);
        ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
        // The question itself has already written the staged copy. The filter below takes its
        // disappearance as the sign of the rename, so it has to exist at this point.
        ASSERT_TRUE(QFileInfo::exists(staging));

        // Only the database in place once the staged copy is renamed.
        const std::string live = QFileInfo(databaseFile).fileName().toStdString();
        // A call fails only if it is on the live database or its write-ahead log and the staged
        // file is gone. The old shop can so be copied and the staged one prepared undisturbed, and
        // the failures begin with the reopening. A count of 1000 outlasts the second try.
        vfs.arm({.call = c.call,
                 .resultCode = c.resultCode,
                 .file =
                     [&, live](const std::string& name) {
                       const bool database =
                           name.ends_with("/" + live) || name.ends_with("/" + live + "-wal");
                       return database && !QFileInfo::exists(staging);
                     },
                 .count = 1000});
        EXPECT_FALSE(waitForTask(computer->restoreAskedBackup()));
        vfs.disarm();
        // Proves that the failures were met after the rename. Otherwise the refused restore could
        // have had another cause.
        ASSERT_GT(vfs.failures(), 0) << computer->statusMessage().toStdString();

        const QString message = computer->statusMessage();
        const QString placed = QStringLiteral("Restore backup failed: The backup ") + file +
                               QStringLiteral(
                                   " was put in place of this computer's file, but "
                                   "Velmorant could not open it: ");
        EXPECT_TRUE(message.startsWith(placed)) << message.toStdString();
        EXPECT_TRUE(message.endsWith(QStringLiteral(" Close Velmorant and start it again.")))
            << message.toStdString();
        expectProgramWords(message);
        QString previousCopy;
        if (c.holdsAShop) {
          const QString keptAt = QStringLiteral(
              " This computer's shop \"Kofi Gold\" was backed "
              "up first to ");
          const qsizetype from = message.indexOf(keptAt);
          ASSERT_GE(from, 0) << message.toStdString();
          // The path of the old shop's copy stands between this sentence's beginning and the
          // closing advice. The cut is made at ". Close Velmorant", as the path itself contains
          // dots.
          previousCopy = message.mid(from + keptAt.size());
          previousCopy.truncate(previousCopy.indexOf(QStringLiteral(". Close Velmorant")));
          EXPECT_TRUE(QFileInfo::exists(previousCopy)) << previousCopy.toStdString();
          EXPECT_EQ(shopInFile(previousCopy), QStringLiteral("Kofi Gold"));
        } else {
          EXPECT_FALSE(message.contains(QStringLiteral("backed up first")));
        }
        // Closing stands for the end of the program. The next start is made with the disk working
        // again and has only the file to go by.
        computer.reset();

        // The restart finds the restored shop, recorded as restored.
        EXPECT_EQ(shopInFile(databaseFile), QStringLiteral("Ama Gold Traders"));
        auto restarted = start({}, folder);
        EXPECT_EQ(restarted->storeProfile().name, QStringLiteral("Ama Gold Traders"));
        EXPECT_TRUE(restarted->awaitsFirstSignInAfterRestore());
        EXPECT_FALSE(restarted->authenticateByPin(kCashierPin));
        EXPECT_EQ(restarted->statusMessage(), kManagerSignsInFirst);
        signInWith(*restarted, kOwnerPin);
        const JsonMap details = restoreRecordOf(*restarted);
        // Must be "restore", although this start found the file in place just as it would one
        // copied there by hand. The record of the restore was therefore in the copy before the
        // rename.
        EXPECT_EQ(details.value("source", std::string()), "restore");
        EXPECT_EQ(details.value("fileName", std::string()), file.toStdString());
        EXPECT_EQ(details.value("sha256", std::string()), sha256HexOfFile(backup).toStdString());
        if (c.holdsAShop) {
          // The copy named in the message and the one in the audit record have to be the same
          // file, so the old shop can still be found later, when the message is gone.
          EXPECT_EQ(details.value("previousFileBackup", std::string()), previousCopy.toStdString());
        } else {
          EXPECT_TRUE(details.at("previousFileBackup").is_null()) << details.dump();
        }
        EXPECT_EQ(details.at("counts").value("goldRecords", 0), 1);
      });
}

// The disk fails while the staged copy is made this computer's shop,
// before it takes the database's place: refused in the program's words,
// naming the file, and the shop works on as it was.
TEST_F(ControllerRestore, ADiskThatFailsTheStagedCopyLeavesTheShopAsItWasInPlainWords) {
  // Under every connection the test opens.
  FaultyVfs vfs;
  QString backup;
  // One shop serves all three cases. That works only because each failed restore leaves it as it
  // was, with the keeper still signed in.
  auto shop = keptShopAndItsBackup(&backup);
  const QString file = QFileInfo(backup).fileName();
  struct Case {
    const char* name;
    FaultyVfs::Call call;
    int resultCode;
    QString reason;
  };
  forEachCase<Case>(
      {
          {"a full disk", FaultyVfs::Call::write, SQLITE_FULL,
           QStringLiteral("there is no room left on the disk. Free some space on it.")},
          {"a write the disk refuses", FaultyVfs::Call::write, SQLITE_IOERR_WRITE,
           QStringLiteral("the disk refused to save to the file. Have the disk checked.")},
          {"a sync the disk refuses", FaultyVfs::Call::sync, SQLITE_IOERR_FSYNC,
           QStringLiteral("the disk refused to save to the file. Have the disk checked.")},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        // Asked again in each case, with the disk working: a failed restore removes its staging
        // folder, so there is no staged copy to go on with.
        ASSERT_EQ(shop->backupRestoreQuestion(backup).refusal, std::nullopt);
        const auto before = snapshot(*shop);
        // Limited to files with ".restoring" in the name, so the live database and the copy made
        // of it are written normally. The message can then say that the shop was backed up
        // although the restore failed.
        vfs.arm({.call = c.call,
                 .resultCode = c.resultCode,
                 .file = FaultyVfs::fileNamed(".restoring"),
                 .count = 1000});
        EXPECT_FALSE(waitForTask(shop->restoreAskedBackup()));
        vfs.disarm();
        // Shows that the failure was really met. A restore refused for another reason would not
        // count as a pass.
        ASSERT_GT(vfs.failures(), 0);

        const QString message = shop->statusMessage();
        // The order is fixed: what failed and where, the reason, that the file is as it was, then
        // where the copy lies. Only the path of that copy is left open.
        EXPECT_TRUE(message.startsWith(
            QStringLiteral("Restore backup failed: The backup ") + file +
            QStringLiteral(" could not be made ready in ") +
            QDir::toNativeSeparators(QFileInfo(shop->databasePath()).absolutePath()) +
            QStringLiteral(": ") + c.reason +
            QStringLiteral(" This computer's file is as it was. This computer's shop \"Ama Gold "
                           "Traders\" was backed up first to ")))
            << message.toStdString();
        expectProgramWords(message);
        expectUnchanged(before, snapshot(*shop));
        EXPECT_EQ(shop->currentUser()->displayName, QStringLiteral("Ama Mensah"));
        EXPECT_FALSE(shop->awaitsFirstSignInAfterRestore());
        EXPECT_FALSE(QFileInfo::exists(restoreStagingFolderFor(shop->databasePath())));
      });
}

// "Ama Gold Traders" with its keeper (the set-up admin, kOwnerPin), a
// manager and a cashier, backed up; and a computer that restored that copy,
// with its keeper signed in: the shop a changed copy would replace.
class ControllerRestoreSignIns : public ControllerRestore {
 protected:
  // Shared by the backup and the tables of cases. The set-up admin and the cashier keep the PINs
  // of the base fixture, so the three roles have three different PINs.
  static inline const QString kManagerPin = QStringLiteral("2468");

  QString threeRolesBackup() {
    auto shop = onboardedOffline(QStringLiteral("ama"));
    Access::state(*shop).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
    // Recorded before the manager is added, so the copy holds the same trade as in the other tests
    // and one account more: three active ones in all.
    trade(*shop);
    EXPECT_TRUE(waitForTask(shop->saveStaffMember({.username = QStringLiteral("efua"),
                                                   .displayName = QStringLiteral("Efua Manager"),
                                                   .role = UserRole::manager,
                                                   .pin = kManagerPin})))
        << shop->statusMessage().toStdString();
    return backUpNow(*shop);
  }

  std::unique_ptr<VelmorantController> keptComputer(const QString& folder, const QString& backup) {
    // The shop on this computer comes from the unchanged backup, so the keeper's account here is
    // the honest one. A changed copy is then compared with it, which is what the warnings about
    // her PIN rest on.
    auto computer = start(withProvisioning(), folder);
    restore(*computer, backup);
    signInWith(*computer, kOwnerPin);
    return computer;
  }

  // A PIN put to the sign-in, and who it signs in (nobody when empty).
  struct Attempt {
    QString pin;
    // The display name is enough to identify the person, as the three accounts differ in it. An
    // empty one means that the PIN must be turned away.
    QString signsIn;
  };

  // Each PIN in turn at the sign-in signs in whom it names, or nobody.
  static void expectSignIns(VelmorantController& shop, const std::vector<Attempt>& attempts) {
    // The order of the attempts counts right after a restore: someone who may make the first
    // sign-in has to come before a cashier, or the cashier's right PIN is turned away.
    for (const Attempt& attempt : attempts) {
      SCOPED_TRACE(attempt.pin.toStdString());
      shop.logout();
      EXPECT_EQ(shop.authenticateByPin(attempt.pin), !attempt.signsIn.isEmpty())
          << shop.statusMessage().toStdString();
      // The check for a user keeps a failed sign-in a reported failure: without it the next line
      // would read a user who is not there.
      if (!attempt.signsIn.isEmpty() && shop.currentUser()) {
        EXPECT_EQ(shop.currentUser()->displayName, attempt.signsIn);
      }
    }
  }

  // The account of `username` given `pin` on the staff page, as it is.
  static void giveNewPin(VelmorantController& shop, const QString& username, const QString& pin) {
    // The account is saved with its own values and a new PIN, so the PIN is all that changes. A
    // username that is not on the staff page changes nothing here and shows only when the PIN is
    // tried.
    for (const UserAccount& user : shop.staffUsers()) {
      if (user.username != username) continue;
      ASSERT_TRUE(waitForTask(shop.saveStaffMember({.userId = user.id,
                                                    .username = user.username,
                                                    .displayName = user.displayName,
                                                    .role = user.role,
                                                    .permissions = user.permissions,
                                                    .pin = pin})))
          << shop.statusMessage().toStdString();
    }
  }

  // The names the question gives under "Its first sign-in can be made by:".
  static QStringList namedIn(const QString& question) {
    QStringList names;
    // Takes what follows the heading, up to the first blank line. A warning to the keeper starts
    // with such a blank line, so it is cut off with the rest.
    const QString lines = question.section(QStringLiteral("Its first sign-in can be made by:"), 1)
                              .section(QStringLiteral("\n\n"), 0, 0);
    for (const QString& line : lines.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
      names << line.mid(2).section(QStringLiteral(" ("), 0, 0);
    }
    return names;
  }
};

// One table of copies changed with SQLite, run through the question and
// the PIN sign-in: each is refused on the step in plain words, or its
// question names who can make the first sign-in and tells the keeper what
// becomes of her own; restored, exactly those named sign in with their
// PINs, and the keeper's PIN does as the question said.
TEST_F(ControllerRestoreSignIns, TheQuestionAndTheSignInAgreeOnWhoSignsInToEveryChangedCopy) {
  const QString backup = threeRolesBackup();
  const QString file = QFileInfo(backup).fileName();
  const QString replacedPin = QStringLiteral("7391");
  // Worked out once and put into several cases as text. The PIN it belongs to is none of the three
  // in use, so signing in with it shows that the changed row is the one being read.
  const std::string replacedDigest = PinDigest::hash(replacedPin).toStdString();
  const std::string theKeeper = " WHERE display_name = 'Ama Mensah'";
  // No such branch exists in the copy. The row stays valid otherwise, so the case is about the
  // branch alone.
  const std::string elsewhere = "UPDATE scoped_users SET branch_id = 'branch-elsewhere'";
  // The digest is copied by a subquery within the database, so both rows hold the very same text
  // and her PIN opens two accounts.
  const std::string herDigestOnKwame =
      "UPDATE scoped_users SET pin_hash = (SELECT pin_hash FROM scoped_users" + theKeeper +
      ") WHERE username = 'kwame';";
  const std::string efuaOwner = "UPDATE scoped_users SET role = 'owner' WHERE username = 'efua';";
  // Adds a second row for the account with a key beginning "again::". The cases tell the two rows
  // apart by that beginning: LIKE finds the added one, NOT LIKE the first.
  const std::string herRowAgain = accountsHeldTwice("display_name = 'Ama Mensah'");
  // Her row again under her id with a blank after it, and its own key,
  // holding the PIN digest `pinHash` (SQL).
  const auto herIdWithABlank = [&](const std::string& pinHash) {
    // The digest is pasted in as SQL: a quoted text gives the new row a PIN of its own, while the
    // column name pin_hash copies the one she has. The first makes the rows differ and is refused,
    // the second makes them agree.
    return "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, "
           "tenant_id, store_id, branch_id, device_id, pin_hash, is_active, permissions_json) "
           "SELECT scoped_key || ' ', user_id || ' ', username, display_name, role, tenant_id, "
           "store_id, branch_id, device_id, " +
           pinHash + ", is_active, permissions_json FROM scoped_users" + theKeeper;
  };
  // The PIN stands in the plain column and the digest is emptied, so the clash cannot be found by
  // comparing digests. The outcome must be the same as with the copied digest.
  const std::string herPinPlainOnKwame = "UPDATE scoped_users SET pin = '" +
                                         kOwnerPin.toStdString() +
                                         "', pin_hash = NULL WHERE username = 'kwame';";
  // %1 takes what the two rows differ in: one thing, as in "its PIN", or two joined by "and".
  const QString twiceDiffering =
      QStringLiteral("The backup ") + file +
      QStringLiteral(
          " holds the staff account of Ama Mensah twice, and the two differ in %1: the "
          "restored shop could not tell which of them signs in as that person, so it "
          "cannot be restored. Nothing was changed.");
  const QString lockedOut =
      QStringLiteral("\n\nYou, Ama Mensah, cannot sign in to the restored shop: ");
  const QString onlyThoseNamed = QStringLiteral(
      ". After the restore you can no longer sign in on this computer; only those named above "
      "can.");
  const QString noFirstSignIn =
      QStringLiteral("The backup ") + file +
      QStringLiteral(
          " holds no owner, admin or manager who can sign in. The first sign-in after "
          "a restore is one of theirs, so nobody could sign in to the restored shop, "
          "and it cannot be restored. Nothing was changed.");
  const QString noKeeper =
      QStringLiteral("The backup ") + file +
      QStringLiteral(
          " holds no owner or admin who can sign in and manage the staff and the "
          "settings, so nobody could manage the restored shop, and it cannot be "
          "restored. Nothing was changed.");
  struct Case {
    const char* name;
    std::string sql;
    // This field chooses the path. When it is set, the case ends at the question and the fields
    // below stay empty; otherwise the copy is restored and they say what is expected.
    QString refusal;                // or, when empty, the question:
    QString named;                  // the lines under "Its first sign-in can be made by:"
    QString keeper;                 // what the keeper is told after them, or nothing
    QString staff;                  // its count of active staff accounts
    std::vector<Attempt> attempts;  // in order: an owner, admin or manager first
  };
  // Her PIN on the cashier too: only the manager, made owner, signs in.
  const QString herPinShared =
      lockedOut +
      QStringLiteral(
          "your account in this backup has the same PIN as another active account in "
          "it, and a PIN two accounts share signs neither of them in") +
      onlyThoseNamed;
  // The manager comes first because the restored shop waits for an owner, admin or manager. The
  // keeper's PIN opens two accounts and so neither, and the cashier's own was overwritten by hers.
  const std::vector<Attempt> onlyEfuaSignsIn = {
      {kManagerPin, QStringLiteral("Efua Manager")}, {kOwnerPin, {}}, {kCashierPin, {}}};
  // Used wherever a change to the copy must make no difference: the unchanged copy, and those in
  // which doubled rows agree with each other.
  const std::vector<Attempt> asMade = {{kOwnerPin, QStringLiteral("Ama Mensah")},
                                       {kManagerPin, QStringLiteral("Efua Manager")},
                                       {kCashierPin, QStringLiteral("Kwame Cashier")}};
  forEachCase<Case>(
      {
          {"the copy as it was made",
           "SELECT 1",
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)\n\u2022 Efua Manager (manager)"),
           {},
           QStringLiteral("3 active staff accounts"),
           asMade},
          {"a demonstration owner with a plain PIN",
           "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, "
           "tenant_id, store_id, branch_id, device_id, pin, pin_hash, is_active) SELECT "
           "replace(scoped_key, user_id, 'own_001'), 'own_001', 'owner', 'Store Owner', 'owner', "
           "tenant_id, store_id, branch_id, device_id, '9090', NULL, 1 FROM scoped_users "
           "WHERE username = 'kwame'",
           {},
           QStringLiteral("\u2022 Store Owner (owner)\n\u2022 Ama Mensah (admin)\n\u2022 Efua "
                          "Manager (manager)"),
           {},
           QStringLiteral("4 active staff accounts"),
           {{QStringLiteral("9090"), QStringLiteral("Store Owner")},
            {kOwnerPin, QStringLiteral("Ama Mensah")},
            {kManagerPin, QStringLiteral("Efua Manager")},
            {kCashierPin, QStringLiteral("Kwame Cashier")}}},
          {"every owner, admin and manager moved to another branch",
           elsewhere + " WHERE role <> 'cashier'",
           noFirstSignIn,
           {},
           {},
           {},
           {}},
          {"the keeper moved to another branch", elsewhere + theKeeper, noKeeper, {}, {}, {}, {}},
          {"the keeper moved to another branch, the manager made owner",
           elsewhere + theKeeper + ";" + efuaOwner,
           {},
           QStringLiteral("\u2022 Efua Manager (owner)"),
           lockedOut +
               QStringLiteral("your account in this backup belongs to another branch of "
                              "the shop") +
               onlyThoseNamed,
           QStringLiteral("2 active staff accounts"),
           {{kManagerPin, QStringLiteral("Efua Manager")},
            {kOwnerPin, {}},
            {kCashierPin, QStringLiteral("Kwame Cashier")}}},
          {"her PIN digest copied onto the cashier", herDigestOnKwame, noKeeper, {}, {}, {}, {}},
          {"her PIN digest copied onto the cashier, the manager made owner",
           herDigestOnKwame + efuaOwner,
           {},
           QStringLiteral("\u2022 Efua Manager (owner)"),
           herPinShared,
           QStringLiteral("3 active staff accounts"),
           onlyEfuaSignsIn},
          {"the manager's and the cashier's PINs kept plain, and the same",
           "UPDATE scoped_users SET pin = '5151', pin_hash = NULL WHERE username IN ('efua', "
           "'kwame')",
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)"),
           {},
           QStringLiteral("3 active staff accounts"),
           {{kOwnerPin, QStringLiteral("Ama Mensah")},
            {QStringLiteral("5151"), {}},
            {kManagerPin, {}},
            {kCashierPin, {}}}},
          {"her PIN replaced",
           "UPDATE scoped_users SET pin_hash = '" + replacedDigest + "'" + theKeeper,
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)\n\u2022 Efua Manager (manager)"),
           QStringLiteral("\n\nYou, Ama Mensah: your account in this backup does not hold the PIN "
                          "saved for you here, so your PIN here may not sign you in to the "
                          "restored shop, and another PIN may sign in as you."),
           QStringLiteral("3 active staff accounts"),
           {{replacedPin, QStringLiteral("Ama Mensah")},
            {kOwnerPin, {}},
            {kManagerPin, QStringLiteral("Efua Manager")},
            {kCashierPin, QStringLiteral("Kwame Cashier")}}},
          // Beside the row under her own key, a second row is a stale one
          // and becomes hers: the changer's PIN signs nobody in.
          {"a second row of hers under a PIN the changer chose",
           herRowAgain + "UPDATE scoped_users SET pin_hash = '" + replacedDigest +
               "' WHERE scoped_key LIKE 'again::%'",
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)\n\u2022 Efua Manager (manager)"),
           {},
           QStringLiteral("3 active staff accounts"),
           {{replacedPin, {}},
            {kOwnerPin, QStringLiteral("Ama Mensah")},
            {kManagerPin, QStringLiteral("Efua Manager")},
            {kCashierPin, QStringLiteral("Kwame Cashier")}}},
          {"a second row of hers, an owner under a PIN the changer chose",
           herRowAgain + "UPDATE scoped_users SET role = 'owner', pin_hash = '" + replacedDigest +
               "' WHERE scoped_key LIKE 'again::%'",
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)\n\u2022 Efua Manager (manager)"),
           {},
           QStringLiteral("3 active staff accounts"),
           {{replacedPin, {}},
            {kOwnerPin, QStringLiteral("Ama Mensah")},
            {kManagerPin, QStringLiteral("Efua Manager")},
            {kCashierPin, QStringLiteral("Kwame Cashier")}}},
          {"her row twice, neither under her own key, one under a PIN the changer chose",
           herRowAgain + "UPDATE scoped_users SET scoped_key = 'moved::' || scoped_key" +
               theKeeper +
               " AND scoped_key NOT LIKE 'again::%'; UPDATE scoped_users SET "
               "pin_hash = '" +
               replacedDigest + "' WHERE scoped_key LIKE 'again::%'",
           twiceDiffering.arg(QStringLiteral("its PIN")),
           {},
           {},
           {},
           {}},
          // An earlier version's copy: a row moved without its key, and a
          // later save of the account that wrote only the row under its key.
          {"her row twice, a new PIN saved since on the row under her key",
           herRowAgain + "UPDATE scoped_users SET pin_hash = '" + replacedDigest + "'" + theKeeper +
               " AND scoped_key NOT LIKE 'again::%'",
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)\n\u2022 Efua Manager (manager)"),
           QStringLiteral("\n\nYou, Ama Mensah: your account in this backup does not hold the PIN "
                          "saved for you here, so your PIN here may not sign you in to the "
                          "restored shop, and another PIN may sign in as you."),
           QStringLiteral("3 active staff accounts"),
           {{replacedPin, QStringLiteral("Ama Mensah")},
            {kOwnerPin, {}},
            {kManagerPin, QStringLiteral("Efua Manager")},
            {kCashierPin, QStringLiteral("Kwame Cashier")}}},
          {"the cashier's row twice, switched off since on the row under his key",
           accountsHeldTwice("username = 'kwame'") +
               "UPDATE scoped_users SET is_active = 0 WHERE username = 'kwame' AND scoped_key "
               "NOT LIKE 'again::%'",
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)\n\u2022 Efua Manager (manager)"),
           {},
           QStringLiteral("2 active staff accounts"),
           {{kOwnerPin, QStringLiteral("Ama Mensah")},
            {kManagerPin, QStringLiteral("Efua Manager")},
            {kCashierPin, {}}}},
          // Ids equal once trimmed are one account's.
          {"a row of hers under her id with a blank after it, under a PIN the changer chose",
           herIdWithABlank("'" + replacedDigest + "'"),
           twiceDiffering.arg(QStringLiteral("its PIN")),
           {},
           {},
           {},
           {}},
          {"a row of hers under her id with a blank after it, the same otherwise",
           herIdWithABlank("pin_hash"),
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)\n\u2022 Efua Manager (manager)"),
           {},
           QStringLiteral("3 active staff accounts"),
           asMade},
          {"a second row of hers switched off, under a PIN the changer chose",
           herRowAgain + "UPDATE scoped_users SET is_active = 0, pin_hash = '" + replacedDigest +
               "' WHERE scoped_key LIKE 'again::%'",
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)\n\u2022 Efua Manager (manager)"),
           {},
           QStringLiteral("3 active staff accounts"),
           {{replacedPin, {}},
            {kOwnerPin, QStringLiteral("Ama Mensah")},
            {kManagerPin, QStringLiteral("Efua Manager")},
            {kCashierPin, QStringLiteral("Kwame Cashier")}}},
          {"a second row of hers without a branch, with fewer rights",
           herRowAgain +
               "UPDATE scoped_users SET branch_id = NULL, permissions_json = '[\"sell\"]' "
               "WHERE scoped_key LIKE 'again::%'",
           twiceDiffering.arg(QStringLiteral("its branch and its permissions")),
           {},
           {},
           {},
           {}},
          {"her row twice",
           herRowAgain,
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)\n\u2022 Efua Manager (manager)"),
           {},
           QStringLiteral("3 active staff accounts"),
           asMade},
          {"every row twice",
           accountsHeldTwice("1"),
           {},
           QStringLiteral("\u2022 Ama Mensah (admin)\n\u2022 Efua Manager (manager)"),
           {},
           QStringLiteral("3 active staff accounts"),
           asMade},
          {"her PIN kept plain on the cashier", herPinPlainOnKwame, noKeeper, {}, {}, {}, {}},
          {"her PIN kept plain on the cashier, the manager made owner",
           herPinPlainOnKwame + efuaOwner,
           {},
           QStringLiteral("\u2022 Efua Manager (owner)"),
           herPinShared,
           QStringLiteral("3 active staff accounts"),
           onlyEfuaSignsIn},
      },
      [&, run = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        ++run;
        // A new computer for each case, since a restore replaces the shop and the keeper of the
        // next case has to be the honest one again.
        auto computer = keptComputer(QStringLiteral("kept%1").arg(run), backup);
        const QString copy =
            changedBackupCopy(backup, dir.filePath(QStringLiteral("changed%1").arg(run)), c.sql);
        const VelmorantController::BackupRestoreQuestion question =
            computer->backupRestoreQuestion(copy);
        // Nothing more can be tried after a refusal, so it is enough that no staging is left and
        // the keeper is still signed in.
        if (!c.refusal.isEmpty()) {
          EXPECT_EQ(question.refusal, c.refusal) << question.text.toStdString();
          EXPECT_FALSE(QFileInfo::exists(restoreStagingFolderFor(computer->databasePath())));
          EXPECT_EQ(computer->currentUser()->displayName, QStringLiteral("Ama Mensah"));
          return;
        }
        ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
        const QString& text = question.text;
        // The bullet before the count and the line break after it make the match exact, so "13
        // active staff accounts" would not pass for 3.
        EXPECT_TRUE(text.contains(QStringLiteral("\n\u2022 ") + c.staff + QStringLiteral("\n")))
            << text.toStdString();
        EXPECT_TRUE(text.contains(QStringLiteral("\n\nIts first sign-in can be made by:\n") +
                                  c.named + c.keeper + QStringLiteral("\n\n")))
            << text.toStdString();
        if (c.keeper.isEmpty()) {
          EXPECT_FALSE(text.contains(QStringLiteral("You, "))) << text.toStdString();
        }
        ASSERT_TRUE(waitForTask(computer->restoreAskedBackup()))
            << computer->statusMessage().toStdString();

        // The sign-in of the restored shop lets in exactly those the
        // question named, and the cashier as the table says.
        const QStringList named = namedIn(text);
        // Collects those who did get in, apart from cashiers. The question names people who can
        // make the first sign-in, and a cashier is not among them even when his PIN works
        // afterwards.
        QStringList signedIn;
        for (const Attempt& attempt : c.attempts) {
          SCOPED_TRACE(attempt.pin.toStdString());
          computer->logout();
          const bool in = computer->authenticateByPin(attempt.pin);
          EXPECT_EQ(in, !attempt.signsIn.isEmpty()) << computer->statusMessage().toStdString();
          if (!in) continue;
          // The shared PINs make this needed: a PIN that opened the wrong account would count as a
          // success above and shows only by the name.
          EXPECT_EQ(computer->currentUser()->displayName, attempt.signsIn);
          if (computer->currentUser()->role != UserRole::cashier) signedIn << attempt.signsIn;
        }
        // Compared in order, so the attempts in the table follow the order of the question: owner,
        // then admin, then manager. It ties what the keeper was told to what the sign-in did.
        EXPECT_EQ(signedIn, named);
      });
}

// The keeper restoring over her own shop confirms with her PIN, and her
// PIN decides: put to the copy's own sign-in, it warns her when it opens
// no account there, or another account too (a fresh digest of her PIN on
// the cashier, which no comparison of digest texts finds); a PIN not hers
// here is refused and nothing is restored. Restored, the sign-in lets her
// in exactly when no warning was given.
TEST_F(ControllerRestoreSignIns, TheKeepersOwnPinDecidesWhetherSheSignsInToTheCopy) {
  const QString backup = threeRolesBackup();
  const QString warned =
      QStringLiteral("You, Ama Mensah: your PIN will not sign you in to the restored shop: ");
  const QString anyway = QStringLiteral(
      ". Restore anyway only if one of those named above can make its first sign-in; otherwise "
      "choose Cancel.");
  struct Case {
    const char* name;
    std::string sql;
    // The PIN typed by the person at the computer, which is checked against the account here
    // before it is tried on the copy.
    QString pin;
    std::optional<QString> refusal;
    QString warning;
  };
  // The second case makes a new digest of the same PIN. Its text differs from the one she has, so
  // comparing the texts finds no clash, and only trying the PIN itself on both accounts does.
  forEachCase<Case>(
      {
          {"an honest copy", "SELECT 1", kOwnerPin, std::nullopt, {}},
          {"her PIN under a fresh digest of its own on the cashier",
           "UPDATE scoped_users SET pin_hash = '" + PinDigest::hash(kOwnerPin).toStdString() +
               "' WHERE username = 'kwame'",
           kOwnerPin, std::nullopt,
           warned +
               QStringLiteral("it also opens the account of Kwame Cashier, so it would be "
                              "refused as shared") +
               anyway},
          {"her account's PIN replaced",
           "UPDATE scoped_users SET pin_hash = '" +
               PinDigest::hash(QStringLiteral("7391")).toStdString() +
               "' WHERE display_name = 'Ama Mensah'",
           kOwnerPin, std::nullopt, warned + QStringLiteral("it opens no account there") + anyway},
          {"the manager's PIN typed, not hers", "SELECT 1", kManagerPin,
           QStringLiteral("That is not your PIN, Ama Mensah, so nothing was restored. Type the "
                          "PIN you sign in with on this computer."),
           {}},
      },
      [&, run = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        ++run;
        auto computer = keptComputer(QStringLiteral("pin-kept%1").arg(run), backup);
        const QString copy = changedBackupCopy(
            backup, dir.filePath(QStringLiteral("pin-changed%1").arg(run)), c.sql);
        const VelmorantController::BackupRestoreQuestion question =
            computer->backupRestoreQuestion(copy);
        ASSERT_EQ(question.refusal, std::nullopt) << question.refusal->toStdString();
        // Holds for a restore over the keeper's own shop. The answer to the PIN is a step between
        // the question and the restore.
        EXPECT_TRUE(question.asksKeeperPin);
        const VelmorantController::RestorePinAnswer answer =
            computer->restoreQuestionPinWarning(c.pin);
        // A refusal stops the restore, a warning does not. In this table a case has one or the
        // other or neither, and both are compared each time so that an unexpected one shows.
        EXPECT_EQ(answer.refusal, c.refusal);
        EXPECT_EQ(answer.warning, c.warning);
        if (c.refusal) {
          // Refused: she stays signed in to her shop as it was.
          computer->discardBackupRestoreQuestion();
          ASSERT_TRUE(computer->currentUser().has_value());
          EXPECT_EQ(computer->currentUser()->displayName, QStringLiteral("Ama Mensah"));
          EXPECT_FALSE(computer->awaitsFirstSignInAfterRestore());
          return;
        }
        // The warned cases are restored too, as the person may go on regardless. The check after
        // this then shows whether the warning was true.
        ASSERT_TRUE(waitForTask(computer->restoreAskedBackup()))
            << computer->statusMessage().toStdString();
        // Her PIN is the first one tried on the restored shop, and as an admin she may make the
        // first sign-in, so only what the warning spoke of can stop her.
        EXPECT_EQ(computer->authenticateByPin(kOwnerPin), c.warning.isEmpty())
            << computer->statusMessage().toStdString();
      });
}

// A copy that holds every account twice, each second row as an earlier
// version's move left it beside the first: restored, the staff page lists
// each person once, and a new PIN given to an account (hers, the
// cashier's) is its only PIN, the old one signing nobody in. The same copy
// with neither of her rows under her own key, one of them under a PIN the
// changer chose, put in place of the database by hand, is refused at the
// start in its words, and left there.
TEST_F(ControllerRestoreSignIns, AnAccountHeldInTwoRowsIsChangedAsOneAccount) {
  const QString backup = threeRolesBackup();
  auto computer = start(withProvisioning(), QStringLiteral("restored"));
  restore(*computer,
          changedBackupCopy(backup, dir.filePath(QStringLiteral("twice")), accountsHeldTwice("1")));
  signInWith(*computer, kOwnerPin);
  // Reads the staff page afresh at each call, so the same check can be made before and after the
  // PINs are changed.
  const auto named = [&] {
    QStringList names;
    for (const UserAccount& user : computer->staffUsers()) names << user.displayName;
    return names;
  };
  // The copy has six rows for three people. Exact equality also fixes the order and rules out a
  // name shown twice.
  EXPECT_EQ(named(), (QStringList{QStringLiteral("Ama Mensah"), QStringLiteral("Efua Manager"),
                                  QStringLiteral("Kwame Cashier")}));
  // Kept before the PINs are changed: her account was named by the set-up, so its username is read
  // and not written out in the test.
  const QString keeper = computer->currentUser()->username;
  giveNewPin(*computer, QStringLiteral("kwame"), QStringLiteral("8642"));
  giveNewPin(*computer, keeper, QStringLiteral("9753"));
  EXPECT_EQ(named().size(), 3);
  // The cashier may come first here, because the keeper has already made the first sign-in. The
  // old PINs must fail: if only one of the two rows had been saved, the other would still accept
  // them.
  expectSignIns(*computer, {{QStringLiteral("8642"), QStringLiteral("Kwame Cashier")},
                            {kCashierPin, {}},
                            {QStringLiteral("9753"), QStringLiteral("Ama Mensah")},
                            {kOwnerPin, {}}});

  const QString folder = dir.filePath(QStringLiteral("by-hand"));
  ASSERT_TRUE(QDir().mkpath(folder));
  // Three changes in order: the keeper's row is doubled, the first row loses its own key by
  // getting "moved::" in front, and the added row gets another PIN. With neither row under the
  // right key, nothing says which of them counts.
  ASSERT_TRUE(
      QFile::copy(changedBackupCopy(backup, dir.filePath(QStringLiteral("split")),
                                    accountsHeldTwice("display_name = 'Ama Mensah'") +
                                        "UPDATE scoped_users SET scoped_key = 'moved::' || "
                                        "scoped_key WHERE display_name = 'Ama Mensah' AND "
                                        "scoped_key NOT LIKE 'again::%'; "
                                        "UPDATE scoped_users SET pin_hash = '" +
                                        PinDigest::hash(QStringLiteral("7391")).toStdString() +
                                        "' WHERE scoped_key LIKE 'again::%'"),
                  folder + QStringLiteral("/velmorant.db")));
  // Taken once the copy is in place and before the start, to show afterwards that the refusal
  // wrote nothing to it.
  const QString placedSha = sha256HexOfFile(folder + QStringLiteral("/velmorant.db"));
  // There is no controller to ask for a status message when the start itself refuses, so the words
  // are read from the exception. A start that succeeds is reported as a failure.
  try {
    start({}, QStringLiteral("by-hand"));
    ADD_FAILURE() << "the copy was opened";
  } catch (const StateError& refusal) {
    EXPECT_TRUE(refusal.message().contains(QStringLiteral(
        " did not open it. The file velmorant.db holds the staff account of Ama Mensah twice, "
        "and the two differ in its PIN: the shop it holds could not tell which of them signs "
        "in as that person, so Velmorant does not open it. The file was left as it is.")))
        << refusal.message().toStdString();
  }
  EXPECT_EQ(sha256HexOfFile(folder + QStringLiteral("/velmorant.db")), placedSha);
}

// Copies of a shop as the program leaves them, never changed: its first
// computer linked to the cloud, a second one that joined it with a keeper
// of its own, each with a cashier whose PIN was changed, and the keeper of
// the first with a new PIN too; a copy of a computer that restored one of
// them; and one of a computer that restored an earlier version's copy, its
// accounts each held in two rows that agree. Each restores on a new
// computer and over the keeper's own shop, named and counted once each,
// with no warning to the keeper whose PIN opens it; restored, the new PINs
// sign in and the old ones nobody.
TEST_F(ControllerRestoreSignIns, HonestCopiesOfLinkedAndJoinedShopsNameAndCountEachPersonOnce) {
  auto main = onboardedAndLinked(QStringLiteral("main"));
  signInWith(*main, kOwnerPin);
  addCashier(*main);
  // The PIN is changed after the account was made, so the copy comes from an account saved twice
  // through the program. That must still leave one person in it, with the new PIN alone.
  giveNewPin(*main, QStringLiteral("kwame"), QStringLiteral("2580"));
  giveNewPin(*main, main->currentUser()->username, QStringLiteral("6813"));
  // The sync runs before the copy is made and before the second computer joins, so both start from
  // a shop that has already spoken to the cloud.
  waitForTask(main->runPeriodicSyncProtection(true));

  auto counter = start(withProvisioning(), QStringLiteral("counter"));
  // The joining computer gets a keeper of its own and not the account of the first one. This is
  // why its copy names a different person for the first sign-in.
  ASSERT_TRUE(waitForTask(counter->joinExistingShopWithSetupPackJson(
      false, QStringLiteral("Back counter"), main->generateDeviceSetupPackJson(),
      VelmorantController::JoiningKeeperInput{.displayName = QStringLiteral("Kojo Joiner"),
                                              .pin = QStringLiteral("5820")})))
      << counter->statusMessage().toStdString();
  waitForTask(counter->runPeriodicSyncProtection(true));
  signInWith(*counter, QStringLiteral("5820"));
  ASSERT_TRUE(waitForTask(counter->saveStaffMember({.username = QStringLiteral("efua"),
                                                    .displayName = QStringLiteral("Efua Owusu"),
                                                    .role = UserRole::cashier,
                                                    .pin = QStringLiteral("6284")})))
      << counter->statusMessage().toStdString();
  // Changed here as on the first computer, so the copies of both kinds hold an account with a
  // replaced PIN.
  giveNewPin(*counter, QStringLiteral("efua"), QStringLiteral("7070"));
  waitForTask(counter->runPeriodicSyncProtection(true));

  struct Copy {
    const char* name;
    QString path;
    QString named;  // under "Its first sign-in can be made by:"
    std::vector<Attempt> attempts;
  };
  // The keeper of the copy comes first, as the restored shop waits for her. Each new PIN is
  // followed by the old one of the same person, which has to fail.
  const std::vector<Attempt> mainAttempts = {
      {QStringLiteral("6813"), QStringLiteral("Ama Mensah")},
      {kOwnerPin, {}},
      {QStringLiteral("2580"), QStringLiteral("Kwame Cashier")},
      {kCashierPin, {}}};
  const std::vector<Attempt> counterAttempts = {
      {QStringLiteral("5820"), QStringLiteral("Kojo Joiner")},
      {QStringLiteral("7070"), QStringLiteral("Efua Owusu")},
      {QStringLiteral("6284"), {}}};
  std::vector<Copy> copies = {
      {"the linked computer's", backUpNow(*main), QStringLiteral("Ama Mensah (admin)"),
       mainAttempts},
      {"the joined computer's", backUpNow(*counter), QStringLiteral("Kojo Joiner (admin)"),
       counterAttempts},
  };
  {
    // A copy of a copy: the joined computer's backup is restored, its keeper signs in, and a new
    // backup is made. The inner block closes this computer before the copies are tried.
    auto restored = start(withProvisioning(), QStringLiteral("restored"));
    restore(*restored, copies[1].path);
    signInWith(*restored, QStringLiteral("5820"));
    copies.push_back({"a copy of a computer that restored one", backUpNow(*restored),
                      QStringLiteral("Kojo Joiner (admin)"), counterAttempts});
  }
  {
    // An earlier version's copy of the linked computer, each account held
    // in a row it moved without its key too; restored, the cashier's PIN
    // changed through the program, which writes both rows of his.
    auto earlier = start(withProvisioning(), QStringLiteral("earlier"));
    // The doubled rows are what an earlier version left behind. They agree, so the copy is
    // accepted, and the change of PIN that follows has to reach both of them.
    restore(*earlier, changedBackupCopy(copies[0].path, dir.filePath(QStringLiteral("moved")),
                                        accountsHeldTwice("1")));
    // She signs in with her changed PIN, since the copy was made after that change.
    signInWith(*earlier, QStringLiteral("6813"));
    giveNewPin(*earlier, QStringLiteral("kwame"), QStringLiteral("3690"));
    // The PIN the cashier had when the first copy was made is the old one here. If only one of his
    // two rows had been changed, it would still sign him in.
    copies.push_back({"an earlier version's copy, a PIN changed since",
                      backUpNow(*earlier),
                      QStringLiteral("Ama Mensah (admin)"),
                      {{QStringLiteral("6813"), QStringLiteral("Ama Mensah")},
                       {QStringLiteral("3690"), QStringLiteral("Kwame Cashier")},
                       {QStringLiteral("2580"), {}}}});
  }
  // Her own shop's copy over her own shop: her PIN opens it.
  const QString own = main->backupRestoreQuestion(copies[0].path).text;
  // The blank line directly after her name leaves no room for a warning or another person. This is
  // the most ordinary restore, a shop's own recent copy, and must not alarm her.
  EXPECT_TRUE(
      own.contains(QStringLiteral("Its first sign-in can be made by:\n\u2022 Ama Mensah "
                                  "(admin)\n\n")))
      << own.toStdString();
  EXPECT_FALSE(own.contains(QStringLiteral("You, "))) << own.toStdString();
  main->discardBackupRestoreQuestion();

  // Each copy goes to a computer of its own, so one restore does not run over the shop left by
  // another.
  forEachCase<Copy>(copies, [&, run = 0](const Copy& c) mutable {
    SCOPED_TRACE(c.name);
    auto computer = start(withProvisioning(), QStringLiteral("new%1").arg(++run));
    const QString text = restore(*computer, c.path);
    // Two people in each copy, even in the one with doubled rows: the keeper and the cashier of
    // that computer.
    EXPECT_TRUE(text.contains(QStringLiteral(":\n\u2022 2 active staff accounts\n")))
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Its first sign-in can be made by:\n\u2022 ") +
                              c.named + QStringLiteral("\n\n")))
        << text.toStdString();
    expectSignIns(*computer, c.attempts);
    // The staff page has to agree with the count in the question, so a second row does not turn up
    // there after the restore.
    EXPECT_EQ(computer->staffUsers().size(), 2u);
  });
}

// After a restore the shop's keeper switches accounts of the copy off on
// the staff page, a demonstration account like any other: each is switched
// off for good (the account's one row, never a second one beside it), and
// its PIN no longer signs in.
TEST_F(ControllerRestoreSignIns, AnAccountOfARestoredCopyIsSwitchedOffForGood) {
  const QString backup = threeRolesBackup();
  // %1 is the user id, used in the key as well so that the row lies under a key that matches it.
  // %2 serves as both username and role, %3 is the display name and %4 the PIN, kept plain with no
  // digest. The other columns come from the cashier's row.
  const std::string demonstration =
      "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, tenant_id, "
      "store_id, branch_id, device_id, pin, pin_hash, is_active) SELECT replace(scoped_key, "
      "user_id, '%1'), '%1', '%2', '%3', '%2', tenant_id, store_id, branch_id, device_id, "
      "'%4', NULL, 1 FROM scoped_users WHERE username = 'kwame';";
  const auto demonstrationAccount = [&](const char* id, const char* role, const char* name,
                                        const char* pin) {
    // All four texts are put in by one call, so a % inside one of them could not be taken for a
    // place to fill.
    return QString::fromStdString(demonstration)
        .arg(QLatin1String(id), QLatin1String(role), QLatin1String(name), QLatin1String(pin))
        .toStdString();
  };
  struct Case {
    const char* name;
    std::string sql;
    QString keeperPin;
    std::vector<std::pair<QString, QString>> switchedOff;  // display name, PIN
  };
  // In the second case the manager is made owner in the copy and does the switching off, so it is
  // one owner acting on another. His PIN is unchanged, which is why the manager's PIN appears as
  // the keeper's.
  forEachCase<Case>(
      {
          {"a cashier and a demonstration manager, by the set-up admin",
           demonstrationAccount("mgr_001", "manager", "Store Manager", "3579"),
           kOwnerPin,
           {{QStringLiteral("Kwame Cashier"), kCashierPin},
            {QStringLiteral("Store Manager"), QStringLiteral("3579")}}},
          {"a demonstration owner, by an owner",
           demonstrationAccount("own_001", "owner", "Store Owner", "9090") +
               "UPDATE scoped_users SET role = 'owner' WHERE username = 'efua';",
           kManagerPin,
           {{QStringLiteral("Store Owner"), QStringLiteral("9090")}}},
      },
      [&, run = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        ++run;
        auto computer = start(withProvisioning(), QStringLiteral("restored%1").arg(run));
        restore(*computer,
                changedBackupCopy(backup, dir.filePath(QStringLiteral("copy%1").arg(run)), c.sql));
        signInWith(*computer, c.keeperPin);
        for (const auto& [name, pin] : c.switchedOff) {
          SCOPED_TRACE(name.toStdString());
          // Looks through the staff page again at each call and returns every row with the name. A
          // save that added a second row instead of changing the first would show as 2.
          const auto stored = [&] {
            std::vector<UserAccount> rows;
            for (const UserAccount& user : computer->staffUsers()) {
              if (user.displayName == name) rows.push_back(user);
            }
            return rows;
          };
          ASSERT_EQ(stored().size(), 1u);
          const UserAccount account = stored().front();
          // The values go back as they were, apart from isActive, and no PIN is given. The
          // permissions are the effective ones, so an account that had only those of its role is
          // saved with them written out.
          ASSERT_TRUE(waitForTask(
              computer->saveStaffMember({.userId = account.id,
                                         .username = account.username,
                                         .displayName = account.displayName,
                                         .role = account.role,
                                         .isActive = false,
                                         .permissions = account.effectivePermissions()})))
              << computer->statusMessage().toStdString();
          ASSERT_EQ(stored().size(), 1u);
          EXPECT_FALSE(stored().front().isActive);
          // Copied before the logout, because after it there is no current user to read the id
          // from.
          const UserAccount keeper = *computer->currentUser();
          computer->logout();
          EXPECT_FALSE(computer->authenticateByPin(pin));
          // The answer is the one for any wrong PIN and does not reveal that the account exists
          // and is switched off.
          EXPECT_EQ(computer->statusMessage(),
                    QStringLiteral("Login failed. Check the 4-digit operator PIN and try again."));
          // The next account is switched off by the keeper too, so she signs in again. The id
          // shows that the same person is back, not someone else with that PIN.
          signInWith(*computer, c.keeperPin);
          EXPECT_EQ(computer->currentUser()->id, keeper.id);
        }
      });
}

// A copy may hold a second row of an account in another branch, switched
// off and named to come first on the staff page: the staff page lists and
// saves the account the sign-in reads, this branch's, so the keeper
// switches the cashier off and gives herself a new PIN. An account held
// only in another branch is not changed here, told in plain words.
TEST_F(ControllerRestoreSignIns, TheStaffPageChangesTheAccountTheSignInReads) {
  const QString backup = threeRolesBackup();
  // The blank in front of the name makes this row sort before the real one. A page that simply
  // took the first row of an account would then show the twin, switched off and in another branch.
  const std::string twinElsewhere =
      "UPDATE scoped_users SET branch_id = 'branch-elsewhere', is_active = 0, display_name = ' ' "
      "|| display_name WHERE scoped_key LIKE 'again::%';";
  struct Case {
    const char* name;
    std::string sql;
    QString displayName;
    // Decides what the case does: with a PIN the account stays active and gets it, without one the
    // account is switched off.
    std::optional<QString> pin;  // given, or else the account is switched off
    QString refusal;
    std::vector<Attempt> attempts;
  };
  forEachCase<Case>(
      {
          {"the cashier, his twin switched off in another branch",
           accountsHeldTwice("username = 'kwame'") + twinElsewhere,
           QStringLiteral("Kwame Cashier"),
           std::nullopt,
           {},
           {{kCashierPin, {}}, {kOwnerPin, QStringLiteral("Ama Mensah")}}},
          {"the keeper, her owner twin switched off in another branch",
           accountsHeldTwice("display_name = 'Ama Mensah'") + twinElsewhere +
               "UPDATE scoped_users SET role = 'owner' WHERE scoped_key LIKE 'again::%';",
           QStringLiteral("Ama Mensah"),
           QStringLiteral("9753"),
           {},
           {{QStringLiteral("9753"), QStringLiteral("Ama Mensah")}, {kOwnerPin, {}}}},
          {"the cashier, held only in another branch",
           "UPDATE scoped_users SET branch_id = 'branch-elsewhere' WHERE username = 'kwame'",
           QStringLiteral("Kwame Cashier"),
           std::nullopt,
           QStringLiteral("The account of Kwame Cashier belongs to another branch of the shop, so "
                          "it cannot be changed on this computer. Nothing was changed."),
           {{kOwnerPin, QStringLiteral("Ama Mensah")}}},
      },
      [&, run = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        ++run;
        auto computer = start(withProvisioning(), QStringLiteral("staff%1").arg(run));
        restore(*computer,
                changedBackupCopy(backup, dir.filePath(QStringLiteral("twin%1").arg(run)), c.sql));
        signInWith(*computer, kOwnerPin);
        std::vector<UserAccount> listed;
        // The names are trimmed before the comparison so that the twin, with its blank in front,
        // would be caught too. Both rows on the page would give 2 and end the case below.
        for (const UserAccount& user : computer->staffUsers()) {
          if (trimText(user.displayName) == c.displayName) listed.push_back(user);
        }
        ASSERT_EQ(listed.size(), 1u);
        const UserAccount& account = listed.front();
        // All that is saved comes from the listed row. If that were the twin, the save would go to
        // the other branch, and the sign-in, which reads this branch's row, would not change.
        const bool saved =
            waitForTask(computer->saveStaffMember({.userId = account.id,
                                                   .username = account.username,
                                                   .displayName = account.displayName,
                                                   .role = account.role,
                                                   .isActive = c.pin.has_value(),
                                                   .permissions = account.permissions,
                                                   .pin = c.pin}));
        // The account held only in another branch is still listed, but saving it must fail. The
        // expected refusal therefore also says whether the save should succeed.
        EXPECT_EQ(saved, c.refusal.isEmpty()) << computer->statusMessage().toStdString();
        if (!c.refusal.isEmpty()) {
          EXPECT_TRUE(computer->statusMessage().contains(c.refusal))
              << computer->statusMessage().toStdString();
        }
        // The result is judged at the sign-in and not on the staff page. The switched-off cashier
        // and the keeper's old PIN are turned away only if the right row was written.
        expectSignIns(*computer, c.attempts);
      });
}

}  // namespace
}  // namespace velmorant
