// The copies Backup & sync names, and what the local backup tile, the
// pendrive tile and the dashboard call this shop's backup, once a restore or
// a join put another shop on the computer: a copy of the shop that left is
// never the held shop's, and is named apart as the shop that left's until
// the next backup. Through the controller: a restore, a join, then a
// backup, over real files and the test backend on loopback.

#include "controller_onboarding_fixture.h"

#include "features/protection/protection_actions.h"
#include "providers/gold/velmorant_dashboard_snapshots.h"

#include <QFileInfo>

namespace velmorant {
namespace {

using testing::ControllerOnboardingTest;
using testing::forEachCase;
using testing::setupCodeOf;
using testing::shopInFile;
using testing::waitForTask;

const QString kKofiOwnerPin = QStringLiteral("7391");

class ControllerShopCopies : public ControllerOnboardingTest {
 protected:
  // A shop set up by its owner in a data folder of its own, never linked to
  // the cloud; the set-up made its first copy.
  std::unique_ptr<VelmorantController> shopNamed(const QString& name, const QString& pin,
                                                 const QString& folder) {
    auto shop = start(withProvisioning(), folder);
    Access::state(*shop).cloudProvisioning = [](bool) -> QCoro::Task<bool> { co_return false; };
    OnboardingInput answers = wizardAnswers();
    answers.shopName = name;
    answers.pin = pin;
    EXPECT_TRUE(onboard(*shop, answers)) << shop->statusMessage().toStdString();
    return shop;
  }

  // "Back up now" a minute later (each copy under a name of its own); the
  // copy made.
  QString backUpAMinuteLater(VelmorantController& shop) {
    clock.advanceSeconds(60);
    return testing::backUpNow(shop);
  }

  static std::optional<QString> absolute(const std::optional<QString>& path) {
    if (!path) return std::nullopt;
    return QFileInfo(*path).absoluteFilePath();
  }

  // What Backup & sync and the dashboard show of the held shop's copies:
  // its last copy and the copy of the shop that left (none when empty), and
  // whether a backup of the held shop ran (the local backup tile and the
  // dashboard's backup badge read "OK"; else "Not run today", the pendrive
  // "Not checked").
  static void expectShown(const VelmorantController& computer,
                          const std::optional<QString>& lastCopy,
                          const std::optional<QString>& leftShopCopy, bool backedUp) {
    EXPECT_EQ(absolute(computer.lastCopyOfHeldShop()), absolute(lastCopy));
    EXPECT_EQ(absolute(computer.copyOfShopThatLeft()), absolute(leftShopCopy));
    const BackupSyncProtectionInputs panel = backupSyncProtectionInputs(computer);
    EXPECT_EQ(absolute(panel.lastCopyPath), absolute(lastCopy.value_or(QString())));
    EXPECT_EQ(absolute(panel.leftShopCopyPath), absolute(leftShopCopy.value_or(QString())));
    const QString local = backedUp ? QStringLiteral("OK") : QStringLiteral("Not run today");
    EXPECT_EQ(panel.localBackupLabel, local);
    EXPECT_EQ(computer.goldDashboardProtectionSnapshot().documentsBackupStatus(), local);
    if (!backedUp) {
      EXPECT_EQ(panel.pendriveLabel, QStringLiteral("Not checked"));
    }
  }

  static QString absolute(const QString& path) {
    return path.isEmpty() ? path : QFileInfo(path).absoluteFilePath();
  }

  using OnboardingInput = VelmorantController::OwnerOnboardingInput;
};

// A restore names the file restored from as the shop's last copy, and the
// copy made first of the shop it replaced as the shop that left's, until
// the restored shop's first backup. A new computer's start-up copy, made
// of its empty shop, is named as neither.
TEST_F(ControllerShopCopies, ARestoreNamesTheFileRestoredFromUntilTheRestoredShopsFirstBackup) {
  auto ama = shopNamed(QStringLiteral("Ama Gold Traders"), kOwnerPin, QStringLiteral("ama"));
  const QString amaCopy = backUpAMinuteLater(*ama);
  ASSERT_FALSE(amaCopy.isEmpty());

  struct Case {
    const char* name;
    bool holdsKofiGold;
  };
  forEachCase<Case>(
      {{"a new computer", false}, {"a computer holding another shop", true}},
      [&, folder = 0](const Case& c) mutable {
        SCOPED_TRACE(c.name);
        const QString data = QStringLiteral("computer%1").arg(++folder);
        std::unique_ptr<VelmorantController> computer;
        if (c.holdsKofiGold) {
          computer = shopNamed(QStringLiteral("Kofi Gold"), kKofiOwnerPin, data);
          backUpAMinuteLater(*computer);
        } else {
          computer = start(withProvisioning(), data);
          computer->runStartupBackups();
        }
        const std::optional<QString> before = computer->lastCopyOfHeldShop();
        ASSERT_TRUE(before.has_value()) << computer->statusMessage().toStdString();
        expectShown(*computer, before, std::nullopt, true);

        clock.advanceSeconds(60);
        ASSERT_EQ(computer->backupRestoreQuestion(amaCopy).refusal, std::nullopt);
        ASSERT_TRUE(waitForTask(computer->restoreAskedBackup()))
            << computer->statusMessage().toStdString();

        std::optional<QString> leftShopCopy;
        if (c.holdsKofiGold) {
          const QString said = computer->statusMessage();
          const QString lead = QStringLiteral("\"Kofi Gold\" was backed up first to ");
          const qsizetype from = said.indexOf(lead);
          ASSERT_GE(from, 0) << said.toStdString();
          leftShopCopy = said.mid(from + lead.size()).chopped(1);
          EXPECT_EQ(shopInFile(*leftShopCopy), QStringLiteral("Kofi Gold"));
        }
        expectShown(*computer, amaCopy, leftShopCopy, false);
        // The sign-in waits; the readings stay as they are.
        computer->logout();
        ASSERT_TRUE(computer->authenticateByPin(kOwnerPin))
            << computer->statusMessage().toStdString();
        expectShown(*computer, amaCopy, leftShopCopy, false);

        const QString first = backUpAMinuteLater(*computer);
        EXPECT_EQ(shopInFile(first), QStringLiteral("Ama Gold Traders"));
        expectShown(*computer, first, std::nullopt, true);
      });
}

// A join of another shop: none of the copies made so far is the joined
// shop's, until its first backup. The copy made before a join that
// replaced the computer's shop is named as the shop that left's until
// then; a link file of its own shop again changes nothing of this.
TEST_F(ControllerShopCopies, AJoinNamesNoCopyUntilTheJoinedShopsFirstBackup) {
  auto ama = shopNamed(QStringLiteral("Ama Gold Traders"), kOwnerPin, QStringLiteral("ama"));
  const QString packJson = ama->generateDeviceSetupPackJson();
  const QString amaFile = dir.writeFile(QStringLiteral("ama.json"), packJson.toUtf8());

  // A new computer, its start-up copy made, joins by the setup code.
  auto fresh = start(withProvisioning(), QStringLiteral("fresh"));
  fresh->runStartupBackups();
  ASSERT_TRUE(fresh->lastCopyOfHeldShop().has_value()) << fresh->statusMessage().toStdString();
  ASSERT_TRUE(waitForTask(fresh->joinExistingShopWithSetupCode(
      {}, setupCodeOf(packJson),
      VelmorantController::JoiningKeeperInput{.displayName = QStringLiteral("Kojo Joiner"),
                                              .pin = QStringLiteral("5820")})))
      << fresh->statusMessage().toStdString();
  expectShown(*fresh, std::nullopt, std::nullopt, false);
  const QString joinedCopy = backUpAMinuteLater(*fresh);
  expectShown(*fresh, joinedCopy, std::nullopt, true);
  // Its own shop's link file again: linked again, the copy stays the shop's.
  ASSERT_TRUE(waitForTask(fresh->importDeviceSetupPackFile(true, {}, amaFile)))
      << fresh->statusMessage().toStdString();
  expectShown(*fresh, joinedCopy, std::nullopt, true);

  // A computer holding Kofi Gold imports Ama's link file in its place.
  auto kofi = shopNamed(QStringLiteral("Kofi Gold"), kKofiOwnerPin, QStringLiteral("kofi"));
  const QString kofiCopy = backUpAMinuteLater(*kofi);
  expectShown(*kofi, kofiCopy, std::nullopt, true);
  clock.advanceSeconds(60);
  ASSERT_TRUE(waitForTask(kofi->importDeviceSetupPackFile(true, {}, amaFile)))
      << kofi->statusMessage().toStdString();
  ASSERT_EQ(kofi->storeProfile().name, QStringLiteral("Ama Gold Traders"));
  const std::optional<QString> preJoinCopy = kofi->backupBeforeLastJoin();
  ASSERT_TRUE(preJoinCopy.has_value());
  EXPECT_NE(*preJoinCopy, kofiCopy);
  EXPECT_EQ(shopInFile(*preJoinCopy), QStringLiteral("Kofi Gold"));
  expectShown(*kofi, std::nullopt, preJoinCopy, false);

  const QString first = backUpAMinuteLater(*kofi);
  EXPECT_EQ(shopInFile(first), QStringLiteral("Ama Gold Traders"));
  expectShown(*kofi, first, std::nullopt, true);
  // The notice after the join still offers its copy back.
  EXPECT_EQ(kofi->backupBeforeLastJoin(), preJoinCopy);
}

}  // namespace
}  // namespace velmorant
