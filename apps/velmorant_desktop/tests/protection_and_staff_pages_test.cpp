// The backup and sync protection panel (its tones, widths and actions, on
// its own and on the protection route of a real shop) and the staff page
// (its counts, badges and the summary's place) over real controllers.

#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "features/common/compact_metric_strip.h"
#include "features/protection/backup_sync_protection_panel.h"
#include "features/protection/protection_actions.h"
#include "features/staff/staff_page_panels.h"
#include "features/protection/protection_page.h"
#include "features/staff/users_page.h"
#include "shell/login_screen.h"
#include "shell/velmorant_shell_route.h"
#include "shell_window_fixture.h"
#include "support/file_permissions.h"
#include "support/network_printer_peers.h"

#include <QApplication>
#include <QDir>
#include <QStackedWidget>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTabBar>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::processEventsUntil;
using testing::settle;

// Baseline for the panel tests, which change single fields on a copy. The empty lastCopyPath and
// syncMessage matter: the first keeps the last-copy label hidden, the second makes the panel show
// its own ready text.
BackupSyncProtectionInputs sampleInputs() {
  return {.busy = false,
          .localBackupLabel = QStringLiteral("OK"),
          .pendriveLabel = QStringLiteral("No drive"),
          .onlineCopyLabel = QStringLiteral("Waiting"),
          .waiting = 5,
          .review = 2,
          .synced = 40,
          .lastCheckLabel = QStringLiteral("5m ago"),
          .backupFolder = QStringLiteral("/home/shop/Documents/Velmorant/backups"),
          .lastCopyPath = {},
          .leftShopCopyPath = {},
          .syncMessage = {}};
}

// Keeps the order of the badges, so one comparison against a QStringList checks wording, count and
// position together.
QStringList staffBadgeLabels(const QList<StatusBadge*>& badges) {
  QStringList labels;
  for (const StatusBadge* badge : badges) labels << badge->label();
  return labels;
}

// The online tile takes its tone from two counts, with review ahead of waiting: 2 review and 5
// waiting give warning, 0 and 3 give info, 0 and 0 give success. The two backup tiles go by their
// label text instead.
TEST(BackupSyncProtectionPanelTest, TonesFollowTheCountsAndLabels) {
  struct Case {
    const char* name;
    std::int64_t review;
    std::int64_t waiting;
    QString local;
    QString pendrive;
    // Expected tones, in the order online tile, review badge, local tile, pendrive tile. "Failed"
    // is a warning on the local tile but stays info on the pendrive tile, so the two tiles do not
    // share one label-to-tone rule.
    StatusTone online;
    StatusTone reviewBadge;
    StatusTone localTone;
    StatusTone pendriveTone;
  };
  forEachCase<Case>(
      {
          {"review 2, waiting 5", 2, 5, QStringLiteral("OK"), QStringLiteral("No drive"),
           StatusTone::warning, StatusTone::warning, StatusTone::success, StatusTone::info},
          {"nothing waits", 0, 0, QStringLiteral("Not run today"), QStringLiteral("OK"),
           StatusTone::success, StatusTone::success, StatusTone::warning, StatusTone::success},
          {"three wait", 0, 3, QStringLiteral("Ready"), QStringLiteral("Not checked"),
           StatusTone::info, StatusTone::success, StatusTone::success, StatusTone::info},
          {"a failed backup", 0, 0, QStringLiteral("Failed"), QStringLiteral("Failed"),
           StatusTone::success, StatusTone::success, StatusTone::warning, StatusTone::info},
      },
      [](const Case& c) {
        SCOPED_TRACE(c.name);
        BackupSyncProtectionInputs inputs = sampleInputs();
        inputs.review = c.review;
        inputs.waiting = c.waiting;
        inputs.localBackupLabel = c.local;
        inputs.pendriveLabel = c.pendrive;
        // Tones need no handlers, so the actions stay empty here.
        BackupSyncProtectionPanel panel(inputs, {});
        EXPECT_EQ(panel.onlineCopyTile()->tone(), c.online);
        // The label comes from sampleInputs() and stays "Waiting" in the four cases, even with
        // nothing waiting. That shows the tone follows the counts and not this text.
        EXPECT_EQ(panel.onlineCopyTile()->value(), QStringLiteral("Waiting"));
        EXPECT_EQ(panel.localBackupTile()->value(), c.local);
        EXPECT_EQ(panel.localBackupTile()->tone(), c.localTone);
        EXPECT_EQ(panel.pendriveTile()->tone(), c.pendriveTone);
        const QList<StatusBadge*> badges = panel.badges();
        // Fatal on purpose: the lines below index the list up to 3, which would read past its end
        // if a badge were missing.
        ASSERT_EQ(badges.size(), 4);
        EXPECT_EQ(staffBadgeLabels(badges),
                  (QStringList{QString::number(c.waiting) + QStringLiteral(" waiting"),
                               QString::number(c.review) + QStringLiteral(" review"),
                               QStringLiteral("40 synced"), QStringLiteral("Last check 5m ago")}));
        // The waiting badge keeps the info tone whatever its count, unlike the review badge, which
        // turns from success to warning. With 0 waiting it still reads "0 waiting" and stays info.
        EXPECT_EQ(badges[0]->tone(), StatusTone::info);
        EXPECT_EQ(badges[1]->tone(), c.reviewBadge);
        EXPECT_EQ(badges[2]->tone(), StatusTone::success);
        EXPECT_EQ(badges[3]->tone(), StatusTone::neutral);
      });
}

// One panel is taken through three sets of inputs: idle, busy, then idle again with a copy made.
// The handlers capture the counters by reference, so the counters are declared before the panel
// and outlive it.
TEST(BackupSyncProtectionPanelTest, AnEmptyMessageReadsReadyAndBusyStopsEveryAction) {
  int backUps = 0;
  int syncs = 0;
  int repairs = 0;
  int restores = 0;
  BackupSyncProtectionPanel panel(sampleInputs(), {.backUpNow = [&] { ++backUps; },
                                                   .syncNow = [&] { ++syncs; },
                                                   .repairCloudLink = [&] { ++repairs; },
                                                   .restoreFromBackup = [&] { ++restores; }});
  panel.resize(900, 400);
  // A child of a window that was not shown reports isVisible() as false. Without this call the
  // hidden check on the last-copy label would pass for the wrong reason, and the visible check at
  // the end would fail.
  panel.show();
  EXPECT_EQ(panel.messageLabel()->text(), QStringLiteral("Recent sync work is ready."));
  EXPECT_EQ(panel.folderLabel()->text(),
            QStringLiteral("Backup folder: /home/shop/Documents/Velmorant/backups"));
  EXPECT_FALSE(panel.lastCopyLabel()->isVisible()) << "no copy made yet";

  BackupSyncProtectionInputs busy = sampleInputs();
  busy.busy = true;
  busy.syncMessage = QStringLiteral("Sync protection running.");
  panel.setInputs(busy);
  EXPECT_EQ(panel.messageLabel()->text(), QStringLiteral("Sync protection running."));
  for (QPushButton* button : {panel.backUpButton(), panel.syncButton(), panel.repairButton(),
                              panel.restoreButton()}) {
    EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
    // The click goes beyond the enabled flag: it shows that a press on a disabled button does not
    // reach its handler.
    QTest::mouseClick(button, Qt::LeftButton);
  }
  // The counters can only go up, so a sum of 0 means that none of the four actions ran.
  EXPECT_EQ(backUps + syncs + repairs + restores, 0);

  // Starting again from sampleInputs() also puts busy back to false, so this one update has to
  // enable the four buttons again as well as show the copy.
  BackupSyncProtectionInputs copied = sampleInputs();
  copied.lastCopyPath =
      QStringLiteral("/home/shop/Documents/Velmorant/backups/velmorant_backup_20261215.db");
  panel.setInputs(copied);
  QTest::mouseClick(panel.backUpButton(), Qt::LeftButton);
  QTest::mouseClick(panel.syncButton(), Qt::LeftButton);
  QTest::mouseClick(panel.repairButton(), Qt::LeftButton);
  QTest::mouseClick(panel.restoreButton(), Qt::LeftButton);
  // Exactly 1, after two calls of setInputs(): a panel that connected its handlers again on each
  // update would count more than one run per click.
  EXPECT_EQ(backUps, 1);
  EXPECT_EQ(syncs, 1);
  EXPECT_EQ(repairs, 1);
  EXPECT_EQ(restores, 1);
  EXPECT_EQ(panel.backUpButton()->text(), QStringLiteral("Back up now"));
  EXPECT_EQ(panel.syncButton()->text(), QStringLiteral("Sync now"));
  EXPECT_EQ(panel.repairButton()->text(), QStringLiteral("Repair cloud link"));
  EXPECT_EQ(panel.restoreButton()->text(), QStringLiteral("Restore from backup\u2026"));
  EXPECT_EQ(panel.lastCopyLabel()->text(),
            QStringLiteral("Last copy: velmorant_backup_20261215.db"));
  // The label shows the file name alone, so the tooltip is where the folder of the copy can still
  // be read.
  EXPECT_EQ(panel.lastCopyLabel()->toolTip(), copied.lastCopyPath);
  EXPECT_TRUE(panel.lastCopyLabel()->isVisible());
}

// The limit applies to the box around the tiles, not to the panel, so the test first measures what
// the card adds and then sizes the panel to give the box an exact width.
TEST(BackupSyncProtectionPanelTest, TheTilesStandInARowFrom840PixelsAndStackBelow) {
  BackupSyncProtectionPanel panel(sampleInputs(), {});
  panel.resize(1000, 500);
  panel.show();
  QCoreApplication::processEvents();
  // What the card around the tiles takes of the panel's width.
  const int frame = panel.width() - panel.tileBox()->width();
  // The widths lie on both sides of the limit, one pixel apart, and 500 comes after 1200 so that a
  // row also has to fold back into a stack.
  forEachCase<std::pair<int, bool>>({{839, false}, {840, true}, {1200, true}, {500, false}},
                                    [&](const std::pair<int, bool>& c) {
                                      SCOPED_TRACE(c.first);
                                      panel.resize(c.first + frame, 640);
                                      QCoreApplication::processEvents();
                                      // Checks the assumption that the frame measured at 1000
                                      // pixels is the same at other widths. If it were not, the
                                      // 839 and 840 cases would test the wrong side of the limit.
                                      ASSERT_EQ(panel.tileBox()->width(), c.first);
                                      EXPECT_EQ(panel.tileBox()->isWide(), c.second);
                                      // A second round of events, so that layout work posted by
                                      // the change of arrangement is done before the tile heights
                                      // are read.
                                      QCoreApplication::processEvents();
                                      // Stacked or not, no tile is squeezed.
                                      for (int i = 0; i < 3; ++i) {
                                        QWidget* tile = i == 0   ? panel.localBackupTile()
                                                        : i == 1 ? panel.pendriveTile()
                                                                 : panel.onlineCopyTile();
                                        EXPECT_GE(tile->height(), tile->sizeHint().height());
                                      }
                                    });
}

// The shop of its owner, the window over it, signed in by PIN.
class BackOfficePagesTest : public testing::ShellWindowTest {
 protected:
  // The same variables go to the shop and to the window over it, so a test that adds one has to do
  // so before this call. The function returns void because the ASSERT macros leave it with a plain
  // return.
  void openSignedIn(const testing::ControllerEnvironment& variables = freshTerminal()) {
    setUpShop(variables);
    openWindow(variables);
    ASSERT_NO_FATAL_FAILURE(signInAtTheLogin(kOwnerPin));
    waitUntilIdle();
  }

  // Takes one picture per window size, named for example protection_page_1366x768.png. The name is
  // filled in first and the sizes after it, so it must not contain a marker such as %2 itself.
  void shots(const QString& name) {
    for (const QSize size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      // A width that changes an arrangement asks its way up the layouts
      // one event round at a time.
      for (int round = 0; round < 4; ++round) settle();
      shot(QStringLiteral("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
    }
    // Callers go on from this size: the repair dialog's picture is named 1024x700 without resizing
    // the window again.
    window->resize(1024, 700);
  }
};

TEST_F(BackOfficePagesTest, TheProtectionRouteBacksUpNowAndShowsTheOutcome) {
  openSignedIn();
  auto* protection = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protection, nullptr);
  BackupSyncProtectionPanel* panel = protection->panel();
  // The start's own backup has run.
  EXPECT_EQ(panel->localBackupTile()->value(), QStringLiteral("OK"));
  EXPECT_EQ(panel->folderLabel()->text(),
            QStringLiteral("Backup folder: ") + controller().documentsBackupDirectory());
  shots(QStringLiteral("protection_page"));

  // Moves the time on so that the run started by the click gets another stamp than the one made at
  // the start. Otherwise the wait below could be met by the earlier run.
  clock.advanceSeconds(60);
  QTest::mouseClick(panel->backUpButton(), Qt::LeftButton);
  processEventsUntil([&] { return controller().lastProtectionAt() == clock.now(); });
  waitUntilIdle();
  settle();
  // Checked before the tile, because "OK" was already there from the backup at the start and would
  // not prove much alone.
  ASSERT_TRUE(controller().lastBackupResult().has_value());
  EXPECT_EQ(panel->localBackupTile()->value(), QStringLiteral("OK"));
  EXPECT_EQ(panel->localBackupTile()->tone(), StatusTone::success);
  EXPECT_EQ(panel->messageLabel()->text(), controller().statusMessage());
  EXPECT_TRUE(panel->backUpButton()->isEnabled());
  EXPECT_FALSE(QDir(controller().documentsBackupDirectory()).isEmpty());
  shots(QStringLiteral("protection_page_backed_up"));

  // "Repair cloud link" asks first; Cancel leaves everything as it was.
  const QString before = controller().statusMessage();
  // The dialog has to open without blocking: the click is delivered directly, and a handler that
  // waited inside exec() would not return here to let the test press Cancel.
  QTest::mouseClick(panel->repairButton(), Qt::LeftButton);
  settle();
  auto* dialog = window->findChild<RepairCloudLinkDialog*>();
  ASSERT_NE(dialog, nullptr);
  EXPECT_TRUE(dialog->isVisible());
  shot(QStringLiteral("protection_repair_dialog_1024x700.png"));
  QTest::mouseClick(dialog->cancelButton(), Qt::LeftButton);
  settle();
  // No work running and an unchanged status text together show that Cancel did not start a repair.
  EXPECT_FALSE(controller().busy());
  EXPECT_EQ(controller().statusMessage(), before);
}

// The refusal is checked in four places: the message bar, the panel's own text, the backup folder
// with its time stamp, and the audit trail.
TEST_F(BackOfficePagesTest, BackUpNowWithoutRunBackupIsRefusedWhereThePersonLooks) {
  openSignedIn();
  // The owner took "Run backup" from this operator: Sell is all they hold.
  UserAccount seller = *controller().currentUser();
  // The role stays manager while the permission set holds just sell, so the refusal shows that the
  // set decides here and not the role. The account is put straight into the controller's state,
  // without another sign-in.
  seller.role = UserRole::manager;
  seller.permissions = StaffPermissionSet{StaffPermission::sell};
  Access::state(controller()).currentUser = seller;
  auto* protection = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protection, nullptr);
  BackupSyncProtectionPanel* panel = protection->panel();
  // The backup at the start may have left files already, so the folder is compared with its
  // earlier listing and not expected to be empty.
  const QStringList copiesBefore =
      QDir(controller().documentsBackupDirectory()).entryList(QDir::Files);
  const std::optional<UtcDateTime> protectedBefore = controller().lastProtectionAt();

  // With the clock moved on, a backup that ran in spite of the refusal would leave a different
  // time stamp and be noticed below.
  clock.advanceSeconds(60);
  QTest::mouseClick(panel->backUpButton(), Qt::LeftButton);
  // There is no wait for a new lastProtectionAt() here as in the other backup tests: a refused run
  // leaves it unchanged, so that wait could not be met.
  waitUntilIdle();
  settle();

  MessageBar* bar = MessageBar::of(protection);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isShowing());
  EXPECT_EQ(bar->text(),
            QStringLiteral("Backup protection failed: Manual backup requires Backup permission"));
  EXPECT_EQ(panel->messageLabel()->text(), bar->text()) << "no \"Bad state:\" on the panel";
  EXPECT_EQ(QDir(controller().documentsBackupDirectory()).entryList(QDir::Files), copiesBefore);
  EXPECT_EQ(controller().lastProtectionAt(), protectedBefore);
  // Filtered by event type and by entity, so a denial of something else does not count. One click
  // has to leave exactly one record.
  std::size_t denied = 0;
  for (const AuditEvent& event : Access::repository(controller()).listAuditEvents()) {
    if (event.eventType == QStringLiteral("access.denied") &&
        event.entityId == QStringLiteral("manual_backup")) {
      ++denied;
    }
  }
  EXPECT_EQ(denied, 1u);
  shots(QStringLiteral("protection_page_backup_refused"));
}

#ifndef Q_OS_WIN
// A Documents backups folder others may change gets no copy, and the shop
// reads which folder it is and what to do where it looks after "Back up
// now".
TEST_F(BackOfficePagesTest, ARefusedDocumentsFolderIsNamedWhereTheBackupOutcomeShows) {
  const QString shared = dir.makeDir(QStringLiteral("shared backups"));
  // 0770 gives the group write access besides the owner, which is what makes the folder open to
  // change by others. Fatal, because without these bits the rest would test an ordinary folder.
  ASSERT_TRUE(testing::setPermissionBits(shared, 0770));
  testing::ControllerEnvironment variables = freshTerminal();
  variables.emplace_back(QStringLiteral("VELMORANT_DOCUMENTS_BACKUPS_DIR"), shared);
  openSignedIn(variables);
  auto* protection = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protection, nullptr);
  BackupSyncProtectionPanel* panel = protection->panel();
  // The folder is set before the shop starts, so the backup at the start has already been refused,
  // before the button is pressed.
  EXPECT_EQ(panel->localBackupTile()->value(), QStringLiteral("Failed"));

  clock.advanceSeconds(60);
  QTest::mouseClick(panel->backUpButton(), Qt::LeftButton);
  // Unlike a missing permission, a refused folder does not stop the run: it completes and moves
  // the time stamp, and the failed copy is reported as one part of the outcome.
  processEventsUntil([&] { return controller().lastProtectionAt() == clock.now(); });
  waitUntilIdle();
  const QString refusal =
      QStringLiteral("The Documents backups folder ") + shared +
      QStringLiteral(" may be changed by other users of this computer. Make it writable by you "
                     "alone (chmod 700) or choose another folder; nothing was written there.");
  MessageBar* bar = MessageBar::of(protection);
  ASSERT_NE(bar, nullptr);
  EXPECT_TRUE(bar->isShowing());
  EXPECT_EQ(bar->text(), QStringLiteral("Backup protection complete. Documents backup failed. "
                                        "Pendrive backup not available. ") +
                             refusal);
  EXPECT_EQ(panel->messageLabel()->text(), bar->text());
  // Hidden entries are included so that a leftover dot file would be found too. A filter given
  // here replaces the default one, so "." and ".." have to be left out by hand.
  EXPECT_TRUE(QDir(shared).isEmpty(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden));
  shots(QStringLiteral("protection_page_documents_folder_refused"));
}
#endif

TEST_F(BackOfficePagesTest, TheStaffRouteCountsItsAccountsAndFollowsTheShift) {
  openSignedIn();
  auto* staff = openPage<UsersPage>(VelmorantShellRoute::users);
  ASSERT_NE(staff, nullptr);
  const QList<StatusBadge*> badges = staff->headerBadges();
  ASSERT_EQ(badges.size(), 2);
  EXPECT_EQ(badges[0]->label(), QStringLiteral("Can manage staff"));
  EXPECT_EQ(badges[0]->tone(), StatusTone::success);
  EXPECT_EQ(badges[1]->label(), kOwnerName);
  EXPECT_EQ(badges[1]->tone(), StatusTone::success);
  // Reads the tiles anew at each call, so the same lambda shows the strip before and after the
  // shift changes.
  const auto tileTexts = [staff] {
    QStringList texts;
    for (const CompactMetricTile* tile : staff->metricStrip()->tiles()) {
      texts << tile->data().label + QLatin1Char('=') + tile->data().value;
    }
    return texts;
  };
  // The sign-in opened the owner's shift.
  EXPECT_EQ(tileTexts(), (QStringList{"Accounts=2", "Active=2", "Managers=1", "Shift=Open"}));
  // Index 3 is the shift tile, by the order just checked. An open shift is success and a closed
  // one neutral, not a warning.
  EXPECT_EQ(staff->metricStrip()->tiles()[3]->data().tone, StatusTone::success);
  ASSERT_TRUE(testing::waitForTask(controller().closeSession(0.0)))
      << controller().statusMessage().toStdString();
  settle();
  EXPECT_EQ(tileTexts().last(), QStringLiteral("Shift=Closed"));
  EXPECT_EQ(staff->metricStrip()->tiles()[3]->data().tone, StatusTone::neutral);
  EXPECT_EQ(staff->tabBar()->count(), 4);
  // The cards are looked up by object name anywhere below the page, so those names must stay as
  // they are. A card on a tab that is not in front is found as well, since this asks whether it
  // exists and not whether it is visible.
  for (const char* card : {"StaffManagementCard", "OperatorsCard", "RoleOverviewSection",
                           "PermissionOverviewSection", "ShiftManagementCard",
                           "StaffAccessSummaryPanel"}) {
    EXPECT_NE(staff->findChild<QWidget*>(QString::fromLatin1(card)), nullptr) << card;
  }
  shots(QStringLiteral("staff_page"));

  // On a short screen the tabs keep their height and the page scrolls.
  window->resize(800, 600);
  for (int round = 0; round < 4; ++round) settle();
  EXPECT_GE(staff->tabPages()->height(), UsersPage::kTabPagesMinimumHeight);
  auto* scroll = staff->findChild<QScrollArea*>(QStringLiteral("staffPageScroll"));
  ASSERT_NE(scroll, nullptr);
  // A maximum above 0 means the content is taller than the view. Without it, scrolling to the end
  // would do nothing and the picture would show the top of the page.
  ASSERT_GT(scroll->verticalScrollBar()->maximum(), 0);
  scroll->verticalScrollBar()->setValue(scroll->verticalScrollBar()->maximum());
  settle();
  shot(QStringLiteral("staff_page_scrolled_800x600.png"));
  scroll->verticalScrollBar()->setValue(0);
  window->resize(1024, 700);
  settle();

  // The tabs go by keyboard.
  staff->tabBar()->setFocus();
  // Three steps right from the first tab, 0 to 3, reach the last of the four. The index is read
  // from the pages and not from the bar, so the link between the two is covered as well.
  QTest::keyClick(staff->tabBar(), Qt::Key_Right);
  QTest::keyClick(staff->tabBar(), Qt::Key_Right);
  QTest::keyClick(staff->tabBar(), Qt::Key_Right);
  EXPECT_EQ(staff->tabPages()->currentIndex(), 3);
  shot(QStringLiteral("staff_page_shifts_1024x700.png"));

  // Opens the shift again to show that the tile and the figures follow in this direction too, on
  // the same page object.
  ASSERT_TRUE(testing::waitForTask(controller().openShift(200.0)))
      << controller().statusMessage().toStdString();
  settle();
  EXPECT_EQ(tileTexts().last(), QStringLiteral("Shift=Open"));
  EXPECT_EQ(staff->metricStrip()->tiles()[3]->data().tone, StatusTone::success);
  EXPECT_TRUE(staff->figures().shiftOpen);

  // The summary stands beside the tabs from a window 1220 wide.
  forEachCase<std::pair<int, bool>>({{1219, false}, {1220, true}, {1366, true}, {800, false}},
                                    [&](const std::pair<int, bool>& c) {
                                      SCOPED_TRACE(c.first);
                                      window->resize(c.first, 700);
                                      settle();
                                      EXPECT_EQ(staff->summaryBeside(), c.second);
                                      // Visible at the four widths: where it does not fit beside
                                      // the tabs, the summary is moved and not hidden.
                                      EXPECT_TRUE(staff->summary()->isVisible());
                                    });
}

// Builds the page straight over a controller, without window or sign-in, so the accounts are just
// those saved here and the header has no user to show.
TEST_F(BackOfficePagesTest, AnInactiveOwnerCountsAsAnAccountAndAManagerButNotAsActive) {
  auto shop = start(freshTerminal());
  const SyncContext scope = shop->syncContext();
  // One id serves as user name and display name too. The tenant, store, branch and device come
  // from the shop's own context, which places the accounts in this shop.
  const auto account = [&scope](const char* id, UserRole role, bool active) {
    return UserAccount{.id = QString::fromLatin1(id),
                       .username = QString::fromLatin1(id),
                       .displayName = QString::fromLatin1(id),
                       .role = role,
                       .tenantId = scope.tenantId,
                       .storeId = scope.storeId,
                       .branchId = scope.branchId,
                       .deviceId = scope.deviceId,
                       .isActive = active};
  };
  {
    // With no accounts the managers tile, index 2, warns. The block ends this page before the
    // accounts are saved, and a new page is built to read them.
    UsersPage empty(*shop);
    EXPECT_EQ(empty.figures().total, 0);
    EXPECT_EQ(empty.metricStrip()->tiles()[2]->data().tone, StatusTone::warning);
  }
  Access::repository(*shop).saveUser(account("owner", UserRole::owner, false));
  Access::repository(*shop).saveUser(account("kofi", UserRole::cashier, true));
  UsersPage staff(*shop);
  const StaffPageFigures& f = staff.figures();
  EXPECT_EQ(f.total, 2);
  // The inactive owner and the active cashier split the total of 2 into 1 and 1. The owner still
  // counts under managers, because that figure goes by role and not by the active flag.
  EXPECT_EQ(f.active, 1);
  EXPECT_EQ(f.inactive, 1);
  EXPECT_EQ(f.managers, 1);
  EXPECT_EQ(f.cashiers, 1);
  // One manager is enough to turn the tile from warning to info, even though that manager is
  // inactive.
  EXPECT_EQ(staff.metricStrip()->tiles()[2]->data().tone, StatusTone::info);
  // Nobody is signed in.
  const QList<StatusBadge*> badges = staff.headerBadges();
  ASSERT_EQ(badges.size(), 2);
  EXPECT_EQ(badges[0]->label(), QStringLiteral("Restricted"));
  EXPECT_EQ(badges[0]->tone(), StatusTone::warning);
  EXPECT_EQ(badges[1]->label(), QStringLiteral("No signed-in user"));
  EXPECT_EQ(badges[1]->tone(), StatusTone::warning);
}

}  // namespace
}  // namespace velmorant
