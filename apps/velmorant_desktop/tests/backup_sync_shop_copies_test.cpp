// Backup & sync's copy lines: the panel alone, from its inputs, and in the
// program's window after "Restore from backup…" put another shop on the
// computer: "Last copy" names the file restored from, the copy made first of
// the shop that left is named apart (its full path as the tooltip), the
// local backup tile calls neither this shop's backup, and the lines are
// drawn whole at the wide, the middle and the small screen size.

#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "design_system/widgets/app_text_field.h"
#include "features/common/backup_restore_prompt.h"
#include "features/protection/backup_sync_protection_panel.h"
#include "features/protection/protection_page.h"
#include "scripted_file_prompts.h"
#include "shell/login_screen.h"
#include "shell/shell_page_frame.h"
#include "shell_window_fixture.h"

#include "support/network_printer_peers.h"

#include <QFileInfo>
#include <QPushButton>
#include <QScrollArea>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::processEventsUntil;
using testing::settle;
using testing::waitForTask;

TEST(BackupSyncPanelCopies, TheLastCopyAndTheCopyOfTheShopThatLeftAreNamedByFileWithTheirPath) {
  const QString restoredFrom =
      QStringLiteral("/media/pendrive/Velmorant/backups/velmorant_backup_20260301T101500Z.db");
  const QString leftShop =
      QStringLiteral("/home/ama/Documents/Velmorant/production/backups/"
                     "velmorant_backup_20260302T084000Z.db");
  struct Case {
    const char* name;
    QString lastCopy;
    QString leftShopCopy;
  };
  QWidget host;
  host.resize(1024, 900);
  auto* panel = new BackupSyncProtectionPanel({}, {}, &host);
  panel->resize(host.size());
  host.show();
  forEachCase<Case>(
      {
          {"before any copy", {}, {}},
          {"after a backup", leftShop, {}},
          {"after a restore", restoredFrom, leftShop},
          {"after a join of another shop", {}, leftShop},
      },
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        BackupSyncProtectionInputs inputs;
        inputs.localBackupLabel = QStringLiteral("Not run today");
        inputs.lastCopyPath = c.lastCopy;
        inputs.leftShopCopyPath = c.leftShopCopy;
        panel->setInputs(inputs);
        settle();
        ElidedLabel* last = panel->lastCopyLabel();
        ElidedLabel* left = panel->leftShopCopyLabel();
        EXPECT_EQ(last->isVisible(), !c.lastCopy.isEmpty());
        EXPECT_EQ(left->isVisible(), !c.leftShopCopy.isEmpty());
        if (!c.lastCopy.isEmpty()) {
          EXPECT_EQ(last->text(), QStringLiteral("Last copy: ") + QFileInfo(c.lastCopy).fileName());
          EXPECT_EQ(last->toolTip(), c.lastCopy);
        }
        if (!c.leftShopCopy.isEmpty()) {
          EXPECT_EQ(left->text(), QStringLiteral("Copy of the shop that left: ") +
                                      QFileInfo(c.leftShopCopy).fileName());
          EXPECT_EQ(left->toolTip(), c.leftShopCopy);
        }
      });
}

class BackupSyncShopCopiesTest : public testing::ShellWindowTest {
 protected:
  // "Kofi Gold" and the copy its "Back up now" made.
  QString kofiGoldBackup() {
    auto kofi = startKofiGold();
    clock.advanceSeconds(60);
    waitForTask(kofi->runOperationalProtectionBackupNow());
    const std::optional<QString> copy = kofi->lastBackupPath();
    EXPECT_TRUE(copy.has_value()) << kofi->statusMessage().toStdString();
    kofi->dispose();
    return copy.value_or(QString());
  }
};

TEST_F(BackupSyncShopCopiesTest, AfterARestoreBackupAndSyncNamesTheRestoredFileAndTheShopThatLeft) {
  setUpShop(freshTerminal());
  const QString kofiCopy = kofiGoldBackup();
  ASSERT_FALSE(kofiCopy.isEmpty());
  openWindow(freshTerminal());
  signInAtTheLogin(kOwnerPin);
  ProtectionPage* protection = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protection, nullptr);
  clock.advanceSeconds(60);
  QTest::mouseClick(protection->panel()->backUpButton(), Qt::LeftButton);
  waitUntilIdle();
  ASSERT_TRUE(controller().lastBackupPath().has_value())
      << controller().statusMessage().toStdString();
  EXPECT_TRUE(protection->panel()->leftShopCopyLabel()->isHidden());

  // "Restore from backup…" with Kofi Gold's copy, and its owner signs in.
  testing::ScriptedFilePrompts prompts;
  prompts.answerOpen(kofiCopy);
  clock.advanceSeconds(60);
  QTest::mouseClick(protection->panel()->restoreButton(), Qt::LeftButton);
  settle();
  BackupRestoreDialog* question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr) << controller().statusMessage().toStdString();
  // Her PIN opens no account of Kofi Gold's: she restores anyway.
  QTest::keyClicks(question->pinField(), kOwnerPin);
  QTest::mouseClick(question->restoreButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(question->restoreButton()->text(), QStringLiteral("Restore anyway"));
  QTest::mouseClick(question->restoreButton(), Qt::LeftButton);
  processEventsUntil([&] { return qobject_cast<LoginScreen*>(page->currentScreen()) != nullptr; });
  const QString said = controller().statusMessage();
  const QString lead = QStringLiteral("\"") + kStoreName + QStringLiteral("\" was backed up first to ");
  const qsizetype from = said.indexOf(lead);
  ASSERT_GE(from, 0) << said.toStdString();
  const QString amaCopy = said.mid(from + lead.size()).chopped(1);
  signInAtTheLogin(QStringLiteral("7391"));
  ASSERT_EQ(controller().storeProfile().name, QStringLiteral("Kofi Gold"));

  protection = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protection, nullptr);
  BackupSyncProtectionPanel* panel = protection->panel();
  ElidedLabel* last = panel->lastCopyLabel();
  ElidedLabel* left = panel->leftShopCopyLabel();
  EXPECT_EQ(last->text(), QStringLiteral("Last copy: ") + QFileInfo(kofiCopy).fileName());
  EXPECT_EQ(QFileInfo(last->toolTip()).absoluteFilePath(), QFileInfo(kofiCopy).absoluteFilePath());
  EXPECT_EQ(left->text(),
            QStringLiteral("Copy of the shop that left: ") + QFileInfo(amaCopy).fileName());
  EXPECT_EQ(left->toolTip(), amaCopy);
  EXPECT_EQ(panel->localBackupTile()->value(), QStringLiteral("Not run today"));
  EXPECT_EQ(panel->pendriveTile()->value(), QStringLiteral("Not checked"));
  // The message of the backup made before the restore goes from view.
  if (MessageBar* bar = MessageBar::of(page)) bar->dismiss();

  for (const QSize& size : testing::screenSizes()) {
    SCOPED_TRACE(testing::sizeText(size).toStdString());
    window->resize(size);
    for (int round = 0; round < 4; ++round) settle();
    protection->scrollArea()->ensureWidgetVisible(panel->restoreButton(), 0, 24);
    settle();
    for (ElidedLabel* line : {last, left}) {
      EXPECT_TRUE(line->isVisible());
      EXPECT_FALSE(line->isElided()) << line->text().toStdString();
      EXPECT_TRUE(testing::shownWhole(line)) << line->text().toStdString();
    }
    shot(QStringLiteral("protection_copies_after_restore_%1.png").arg(testing::sizeText(size)));
  }
  window->resize(1024, 700);
  settle();

  // The restored shop's first backup is its last copy; the shop that left
  // is no longer named.
  clock.advanceSeconds(60);
  QTest::mouseClick(panel->backUpButton(), Qt::LeftButton);
  waitUntilIdle();
  ASSERT_TRUE(controller().lastBackupPath().has_value())
      << controller().statusMessage().toStdString();
  EXPECT_EQ(last->text(),
            QStringLiteral("Last copy: ") + QFileInfo(*controller().lastBackupPath()).fileName());
  EXPECT_TRUE(left->isHidden());
  EXPECT_EQ(panel->localBackupTile()->value(), QStringLiteral("OK"));
}

}  // namespace
}  // namespace velmorant
