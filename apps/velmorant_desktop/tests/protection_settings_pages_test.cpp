// The "Backup / Sync" page with its automatic sync and backup panel, the
// "Settings" page with its summaries and tabs, and the desktop version
// panel, over real controllers, the test backend and the test release feed,
// driven by keys and clicks.

#include "changed_backup_fixture.h"
#include "core_domain/json_map.h"
#include "core_domain/security/pin_digest.h"
#include "core_domain/setup/device_setup_pack.h"
#include "core_domain/sync/synced_sync_task_record.h"
#include "data_local/backup/backup_restore.h"
#include "data_local/gold/gold_master_local_records.h"
#include "data_local/gold/gold_transaction_local_record.h"
#include "data_local/pos_repository.h"
#include "data_local/sqlite_local_store.h"
#include "design_system/components/status_badge.h"
#include "design_system/layout/breakpoint_box.h"
#include "design_system/navigation/sync_banner.h"
#include "design_system/widgets/app_text_field.h"
#include "design_system/widgets/elided_label.h"
#include "design_system/widgets/message_bar.h"
#include "dialog_screenshot.h"
#include "features/common/backup_restore_prompt.h"
#include "features/common/compact_metric_strip.h"
#include "features/common/outlined_drop_down.h"
#include "features/common/settings_layout.h"
#include "features/common/settings_switch_row.h"
#include "features/protection/backup_sync_protection_panel.h"
#include "features/protection/protection_actions.h"
#include "features/protection/protection_page.h"
#include "features/protection/sync_auto_config_panel.h"
#include "features/setup/compact_settings_panel.h"
#include "features/setup/desktop_version_update_panel.h"
#include "features/setup/settings_page.h"
#include "features/setup/system_settings_card.h"
#include "providers/velmorant_controller_state.h"
#include "restore_question_probe.h"
#include "scripted_file_prompts.h"
#include "shell/login_screen.h"
#include "shell/shell_page_frame.h"
#include "shell_window_fixture.h"
#include "shop_records_fixture.h"

#include "support/network_printer_peers.h"
#include "support/test_release_feed.h"

#include <QApplication>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedWidget>
#include <QTabBar>
#include <QToolButton>
#include <QtTest/QTest>

#include <SQLiteCpp/SQLiteCpp.h>

namespace velmorant {
namespace {

using testing::forEachCase;
using testing::processEventsUntil;
using testing::settle;
using testing::waitForTask;

// Drives the backup and sync page, the settings page and the desktop version panel with clicks and
// keys, then reads back what their widgets show. BackOfficeScreensTest sets up a shop, opens the
// window over it and signs in; SettingsPageTest builds on that with counters joined to another
// shop, while VersionPanelTest stands apart with its own release feed and updaters. A test acts,
// lets pending work finish with settle() or waitUntilIdle(), and compares the widgets with the
// controller's state. File prompts take scripted answers, which must be queued before the click
// that opens the prompt.
QStringList tileTexts(const CompactMetricStrip* strip) {
  QStringList texts;
  for (const CompactMetricTile* tile : strip->tiles()) {
    texts << tile->data().label + QLatin1Char('=') + tile->data().value;
  }
  return texts;
}

// The index is the tile's place in the strip and isn't checked, so it must lie within tiles(). On
// the protection page 0 is the backup, 1 the queue, 2 the review count and 3 the online state.
StatusTone tileTone(const CompactMetricStrip* strip, int index) {
  return strip->tiles()[index]->data().tone;
}

QString rowValue(const ProtectionToolCard* card, const QString& label) {
  for (const auto& [name, value] : card->rows()) {
    if (name == label) return value;
  }
  return QStringLiteral("<none>");
}

// The shop of its owner, the window over it (its temporary folder inside
// the test's own), signed in by PIN.
class BackOfficeScreensTest : public testing::ShellWindowTest {
 protected:
  // The shop must exist before the window opens, because the sign-in uses its owner's PIN. A fatal
  // failure in the sign-in ends this helper only, not the test that called it; that is why callers
  // assert on the page they open next.
  void openSignedIn(const testing::ControllerEnvironment& variables = freshTerminal()) {
    setUpShop(variables);
    openWindow(variables, true, [this](AppUpdaterOptions& o) {
      o.temporaryDirectory = dir.filePath(QStringLiteral("tmp"));
    });
    ASSERT_NO_FATAL_FAILURE(signInAtTheLogin(kOwnerPin));
    // Waiting here lets work begun by the opening and the sign-in end first, so a test starts with
    // an idle controller and does not take that work for the result of its own click.
    waitUntilIdle();
  }

  // Takes one picture per window size and leaves the window at 1024 x 700, the size the tests go
  // on with. The file name carries the size, so `name` "x" gives x_1366x768.png, x_1024x700.png
  // and x_800x600.png.
  void shots(const QString& name, const std::function<void()>& prepare = {}) {
    for (const QSize size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      // A resize can post further layout events that post more in turn, so one pass may stop
      // halfway. `prepare` comes after these rounds because a scroll position set earlier could be
      // moved by the new layout; it runs three times in all and must bear being repeated.
      for (int round = 0; round < 4; ++round) settle();
      if (prepare) prepare();
      settle();
      shot(QStringLiteral("%1_%2x%3.png").arg(name).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }

  MessageBar* bar() const { return MessageBar::of(page); }

  // A change queued as the controller queues its own writes.
  static SyncTask queueChange(VelmorantController& controller, const QString& id,
                              const QString& entityType,
                              SyncOperation operation = SyncOperation::create) {
    // The payload holds nothing but the id, which is enough for tests that look at counts, labels
    // and order. The same id also serves as the entity id of the task.
    JsonMap payload = JsonMap::object();
    payload["id"] = id.toStdString();
    // The coordinator prepares the task with the scope, the idempotency key and the sequence
    // number that the archive step of the first test copies later, so the task is not put together
    // by hand here.
    const SyncTask task =
        Access::state(controller)
            .syncCoordinator->preparePendingTask(id, entityType, operation, payload);
    // This writes through the repository and not through a controller action, so a test that reads
    // a page straight afterwards emits changed() itself.
    Access::repository(controller).commitScopedMutationBatch({task});
    return task;
  }

  // Takes the row out of the live queue behind the controller's back. Whether that looks like a
  // finished task or a lost one depends on the caller: archived under its sequence number first,
  // it is finished; deleted alone, it leaves a hole in the order.
  static void deleteLiveTask(VelmorantController& controller, const QString& taskId) {
    SQLite::Statement remove(Access::store(controller).connection(),
                             "DELETE FROM sync_tasks WHERE id = ?");
    remove.bind(1, taskId.toStdString());
    remove.exec();
  }
};

// ---- Protection page ----------------------------------------------------------------

TEST_F(BackOfficeScreensTest, TheProtectionPageCountsItsQueueAndNamesItsWork) {
  // The page stands on a plain host widget and not in the shell, so the test can set its width to
  // the pixel for the breakpoints at the end. The shop is new and has neither a backup nor queued
  // work.
  auto shop = start(freshTerminal(), QStringLiteral("bare"));
  signIn(*shop, UserRole::owner);
  QWidget host;
  host.resize(1024, 1400);
  auto* protection = new ProtectionPage(*shop, &host);
  // No layout joins the page to its host, so the two are resized together, here and at each
  // breakpoint below. Resizing the host alone would leave the page at its old width.
  protection->resize(host.size());
  host.show();
  settle();

  // No backup since the start, nothing queued.
  EXPECT_EQ(tileTexts(protection->metricStrip()),
            (QStringList{"Backup=Pending", "Queued=0", "Review=0",
                         "Online=" + shop->onlineSyncReadinessLabel()}));
  // Zero is the good state for the queue and review tiles, while a pending backup already warns.
  // The colours thus tell "nothing to do" from "not done yet" even when no count is above zero.
  for (int i : {1, 2}) EXPECT_EQ(tileTone(protection->metricStrip(), i), StatusTone::success);
  EXPECT_EQ(tileTone(protection->metricStrip(), 0), StatusTone::warning);
  QList<StatusBadge*> badges = protection->badges();
  ASSERT_EQ(badges.size(), 3);
  EXPECT_EQ(badges[0]->label(), QStringLiteral("Not run today"));
  EXPECT_EQ(badges[0]->tone(), StatusTone::warning);
  EXPECT_EQ(badges[2]->label(), QStringLiteral("Protection ready"));
  EXPECT_EQ(rowValue(protection->toolCard(QStringLiteral("Backup storage")),
                     QStringLiteral("Documents copy")),
            QStringLiteral("Pending"));
  EXPECT_EQ(rowValue(protection->toolCard(QStringLiteral("Review readiness")),
                     QStringLiteral("Last backup")),
            QStringLiteral("Pending"));
  ProtectionToolCard* waiting = protection->toolCard(QStringLiteral("Waiting to sync"));
  EXPECT_EQ(rowValue(waiting, QStringLiteral("Oldest waiting")), QStringLiteral("Nothing waiting"));
  EXPECT_EQ(waiting->tone(), StatusTone::success);
  EXPECT_EQ(protection->summaryBadge()->label(), QStringLiteral("Protected"));

  // Seven changes: the preview lists the first five in queue order.
  const struct {
    const char* id;
    const char* entity;
    SyncOperation operation;
  } changes[] = {{"c1", "stock_movement", SyncOperation::create},
                 {"c2", "_-", SyncOperation::update},
                 {"c3", "customer", SyncOperation::delete_},
                 {"c4", "sale-line", SyncOperation::create},
                 {"c5", "", SyncOperation::create},
                 {"c6", "product", SyncOperation::update},
                 {"c7", "category", SyncOperation::update}};
  // The tasks are kept in queue order because two of them are taken out again below: tasks[2] is
  // c3 and tasks[4] is c5.
  std::vector<SyncTask> tasks;
  for (const auto& change : changes) {
    tasks.push_back(queueChange(*shop, QString::fromLatin1(change.id),
                                QString::fromLatin1(change.entity), change.operation));
  }
  // The page reads the controller again on changed(). Without the signal it would still show the
  // counts from before the seven writes.
  Q_EMIT shop->changed();
  settle();
  QStringList preview;
  // Looks for all seven possible rows though five are expected, so a sixth or seventh row would
  // land in the list and fail the comparison.
  for (int position = 0; position < 7; ++position) {
    auto* row = protection->findChild<BreakpointBox*>(
        QStringLiteral("sync_queue_preview_%1_split_row").arg(position));
    if (row != nullptr) {
      preview << row->findChild<ElidedLabel*>(QStringLiteral("syncQueuePreviewText"))->text();
    }
  }
  // The operation gives the first word: create "New", update "Updated", delete_ "Removed".
  // Underscores and hyphens in the entity become spaces, so "sale-line" reads "sale line"; "_-"
  // and the empty entity have no letters left to show and both read "shop record".
  EXPECT_EQ(preview, (QStringList{"New stock movement", "Updated shop record", "Removed customer",
                                  "New sale line", "New shop record"}));
  // The tile counts the whole queue, 7, and not the five rows of the preview, so c6 and c7 are
  // counted without being listed.
  EXPECT_EQ(tileTexts(protection->metricStrip())[1], QStringLiteral("Queued=7"));
  // The panel shows what the controller's own reading gives.
  EXPECT_EQ(protection->panel()->inputs(), backupSyncProtectionInputs(*shop));
  EXPECT_EQ(tileTone(protection->metricStrip(), 1), StatusTone::warning);
  EXPECT_EQ(protection->toolCard(QStringLiteral("Waiting to sync"))->tone(), StatusTone::warning);

  // A synced task between live ones leaves no gap; a lost one does.
  const SyncTask& synced = tasks[2];
  // c3 goes into the archive with its own sequence number before its live row is deleted. The live
  // rows then jump from c2 to c4, but the number between them is accounted for, which is why the
  // order warnings stay at 0 below.
  Access::store(*shop).archiveSyncedSyncTask(
      SyncedSyncTaskRecord{.syncReceiptId = QStringLiteral("receipt-c3"),
                           .taskId = synced.id(),
                           .entityType = synced.entityType(),
                           .entityId = synced.entityId(),
                           .operation = synced.operation(),
                           .payloadJson = synced.payloadJson(),
                           .tenantId = synced.tenantId(),
                           .storeId = synced.storeId(),
                           .branchId = synced.branchId(),
                           .deviceId = synced.deviceId(),
                           .idempotencyKey = synced.idempotencyKey(),
                           .sequenceNumber = synced.sequenceNumber(),
                           .retryCount = 0,
                           .createdAt = synced.createdAt(),
                           .syncedAt = clock.now()});
  deleteLiveTask(*shop, synced.id());
  Q_EMIT shop->changed();
  settle();
  // The card is looked up again after a refresh and no earlier pointer is used, so the test does
  // not depend on the page keeping the same card widgets.
  ProtectionToolCard* check = protection->toolCard(QStringLiteral("Recent check"));
  EXPECT_EQ(rowValue(check, QStringLiteral("Order warnings")), QStringLiteral("0"));
  EXPECT_EQ(protection->badges()[2]->label(), QStringLiteral("Protection ready"));

  // c5 gets no archive record, so its sequence number is found nowhere. That makes exactly one
  // warning: c3, also gone from the live queue, still does not count.
  deleteLiveTask(*shop, tasks[4].id());
  Q_EMIT shop->changed();
  settle();
  check = protection->toolCard(QStringLiteral("Recent check"));
  EXPECT_EQ(rowValue(check, QStringLiteral("Order warnings")), QStringLiteral("1"));
  EXPECT_EQ(check->tone(), StatusTone::warning);
  // One order warning shows in several places at once: the check card, the recovery status, two of
  // the badges and the summary. These checks hold them together, so that no part of the page calls
  // the shop protected while another asks for a review.
  EXPECT_EQ(rowValue(protection->toolCard(QStringLiteral("Review readiness")),
                     QStringLiteral("Recovery status")),
            QStringLiteral("Review needed"));
  EXPECT_EQ(protection->badges()[2]->label(), QStringLiteral("Review needed"));
  EXPECT_EQ(protection->badges()[1]->tone(), StatusTone::warning);
  EXPECT_EQ(protection->summaryBadge()->label(), QStringLiteral("Review needed"));

  // The summary card stands beside the main column from 1100 px of body.
  const int margin = protection->width() - protection->body()->width();
  // The limit applies to the width of the body, which is the page less its margins. The host is
  // therefore made wider by `margin`: if the margins took 40 px, a body of 1100 would need a page
  // of 1140.
  forEachCase<std::pair<int, bool>>({{1099, false}, {1100, true}},
                                    [&](const std::pair<int, bool>& c) {
                                      host.resize(c.first + margin, 1400);
                                      protection->resize(host.size());
                                      settle();
                                      // Makes sure the body really has the width under test. If
                                      // the margins changed, the next check would otherwise judge
                                      // some other width and could pass by accident.
                                      ASSERT_EQ(protection->body()->width(), c.first);
                                      EXPECT_EQ(protection->summaryBeside(), c.second);
                                    });
  // The grids count their columns by their own width.
  forEachCase<std::tuple<int, int, int, int>>(
      {{639, 980, 640, 1},
       {640, 980, 640, 2},
       {979, 980, 640, 2},
       {980, 980, 640, 3},
       {779, 1180, 780, 1},
       {1179, 1180, 780, 2},
       {1180, 1180, 780, 3}},
      [](const std::tuple<int, int, int, int>& c) {
        // A width equal to a limit already gets the larger count. With limits 980 and 640, a width
        // of 979 gives 2 columns and 980 gives 3; 639 gives 1 and 640 gives 2.
        const auto [width, wide, medium, columns] = c;
        EXPECT_EQ(ProtectionCardGrid::columnsFor(width, wide, medium), columns);
      });
}

// Three stages share one linked shop and build on each other: a push that fails, a repair that is
// first declined and then accepted, and a sync whose page is left while it runs. Faults are set on
// the backend before the click, because the click starts the push.
TEST_F(BackOfficeScreensTest, OnTheRouteAFailedPushIsReviewWorkAndRepairWaitsForItsAnswer) {
  openSignedIn();
  auto* protection = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protection, nullptr);
  // This shop already has a backup when the page opens, so the tile reads "Ready" where the bare
  // shop of the test above read "Pending".
  EXPECT_EQ(tileTexts(protection->metricStrip())[0], QStringLiteral("Backup=Ready"));
  shots(QStringLiteral("protection_page_clean"));
  // The scrolling is done again at each size, since a resize changes how far the page can scroll
  // and would otherwise leave the panel out of the picture.
  shots(QStringLiteral("protection_page_clean_bottom"), [&] {
    protection->scrollArea()->ensureWidgetVisible(protection->autoConfigPanel(), 0, 0);
  });

  // The backend fails the push: the work waits for review.
  linkToCloud(controller());
  // The change is queued after the shop is linked and before the click, so there is work to push
  // when the button is pressed.
  queueChange(controller(), QStringLiteral("cust-9"), QStringLiteral("customer"));
  backend.setFault(testing::TestBackend::kPushPath,
                   testing::BackendFault::replaceWith(testing::BackendAnswer::error(
                       500, QStringLiteral("server_error"), QStringLiteral("Broken"), true)));
  // Clears whatever the bar still shows, so the text read after the sync can only come from the
  // sync.
  bar()->dismiss();
  QTest::mouseClick(protection->panel()->syncButton(), Qt::LeftButton);
  waitUntilIdle();
  settle();
  // Stops here if the push did not fail, and prints the controller's status as the reason. The
  // tile and card checks below would say nothing useful without a failed task.
  ASSERT_FALSE(controller().failedSyncTasks().empty())
      << controller().statusMessage().toStdString();
  EXPECT_EQ(bar()->text(), controller().statusMessage());
  EXPECT_EQ(bar()->durationMs(), kProtectionSyncMessageMs);
  // The count is read from the controller and not fixed at 1, so other queued work that fails
  // along with "cust-9" does not upset the check of the tile.
  const auto failed = static_cast<qsizetype>(controller().failedSyncTasks().size());
  EXPECT_EQ(tileTexts(protection->metricStrip())[2],
            QStringLiteral("Review=") + QString::number(failed));
  // Failed work is not coloured the same everywhere: the review tile and the recent work card show
  // danger, while the readiness card only warns.
  EXPECT_EQ(tileTone(protection->metricStrip(), 2), StatusTone::danger);
  EXPECT_EQ(protection->toolCard(QStringLiteral("Review readiness"))->tone(), StatusTone::warning);
  EXPECT_EQ(protection->toolCard(QStringLiteral("Recent sync work"))->tone(), StatusTone::danger);
  shots(QStringLiteral("protection_page_review"),
        [&] { protection->scrollArea()->ensureWidgetVisible(protection->toolGrid(), 0, 0); });

  // Repair runs only after "Repair".
  backend.clearFaults();
  // The status line tells whether a repair ran. It must be the same after Escape and different
  // after "Repair", so it is saved before the first question opens.
  const QString before = controller().statusMessage();
  QTest::mouseClick(protection->panel()->repairButton(), Qt::LeftButton);
  settle();
  auto* dialog = window->findChild<RepairCloudLinkDialog*>();
  ASSERT_NE(dialog, nullptr);
  QTest::keyClick(dialog, Qt::Key_Escape);
  settle();
  EXPECT_EQ(controller().statusMessage(), before);
  // The button is pressed anew and the dialog looked up anew, because the first question has been
  // closed and its pointer must not be used again.
  QTest::mouseClick(protection->panel()->repairButton(), Qt::LeftButton);
  settle();
  dialog = window->findChild<RepairCloudLinkDialog*>();
  ASSERT_NE(dialog, nullptr);
  QTest::mouseClick(dialog->repairButton(), Qt::LeftButton);
  waitUntilIdle();
  settle();
  EXPECT_NE(controller().statusMessage(), before);
  // The controller's status, without "Bad state:".
  EXPECT_EQ(bar()->text(), controller().statusMessage());
  EXPECT_FALSE(bar()->text().contains(QStringLiteral("Bad state")));
  EXPECT_EQ(bar()->durationMs(), kProtectionRepairMessageMs);

  // A sync whose page is gone before it ends says nothing.
  queueChange(controller(), QStringLiteral("cust-10"), QStringLiteral("customer"));
  // The push is held for 300 ms so that the page can be left while the sync still runs. With an
  // instant answer the sync could end on its own page and the case would never arise; the busy
  // check after the click confirms that it is still running.
  backend.setFault(testing::TestBackend::kPushPath,
                   testing::BackendFault::delay(std::chrono::milliseconds(300)));
  bar()->dismiss();
  QTest::mouseClick(protection->panel()->syncButton(), Qt::LeftButton);
  EXPECT_TRUE(controller().busy());
  page->openRoute(VelmorantShellRoute::setup);
  // Ends the change of page at once, so the old page is not still fading out when the sync
  // finishes. The frame may be null, in which case there is nothing to end.
  if (ShellPageFrame* frame = page->pageFrame()) frame->completeFade();
  settle();
  waitUntilIdle();
  settle();
  // By now the controller is idle, so the sync has ended on another page. A bar that shows here
  // would carry its result to a page where nobody asked for it.
  EXPECT_FALSE(bar()->isShowing()) << bar()->text().toStdString();
}

// "Back up now" run by click or by keyboard leaves the page where it stood,
// the button in view and focused; the panel names the copy it made.
TEST_F(BackOfficeScreensTest, BackUpNowStaysInViewAndThePanelNamesTheLastCopy) {
  openSignedIn();
  auto* protection = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protection, nullptr);
  QPushButton* backUp = protection->panel()->backUpButton();
  QScrollBar* scroll = protection->scrollArea()->verticalScrollBar();
  // Without anything to scroll, the position would be 0 whatever the page did, and the checks in
  // `run` would prove nothing.
  ASSERT_GT(scroll->maximum(), 0) << "the page is taller than the window";
  // In Qt a button that is disabled while focused passes the focus on, and a scroll area moves to
  // bring the newly focused widget into view. Position, visibility and focus are therefore checked
  // together once the backup has ended and the layout has come to rest.
  const auto run = [&](const std::function<void()>& press) {
    scroll->setValue(0);
    settle();
    ASSERT_TRUE(testing::shownWhole(backUp));
    press();
    waitUntilIdle();
    for (int round = 0; round < 4; ++round) settle();
    EXPECT_EQ(scroll->value(), 0);
    EXPECT_TRUE(testing::shownWhole(backUp));
    EXPECT_EQ(QApplication::focusWidget(), backUp);
  };
  {
    SCOPED_TRACE("a click");
    run([&] { QTest::mouseClick(backUp, Qt::LeftButton); });
  }
  {
    SCOPED_TRACE("Enter on the focused button");
    run([&] {
      // The focus is given as if by Tab before the key is sent, since this case is about someone
      // who reaches the button without a mouse.
      backUp->setFocus(Qt::TabFocusReason);
      QTest::keyClick(backUp, Qt::Key_Return);
    });
  }
  ASSERT_TRUE(controller().lastBackupPath().has_value())
      << controller().statusMessage().toStdString();
  // Two backups have run by now, one by click and one by key. The label names the later one, and
  // by its file name alone, without the folder.
  const QString name = QFileInfo(*controller().lastBackupPath()).fileName();
  EXPECT_EQ(protection->panel()->lastCopyLabel()->text(), QStringLiteral("Last copy: ") + name);
  EXPECT_TRUE(protection->panel()->lastCopyLabel()->isVisible());
  // A later message (a sync) takes the message line; the copy stays named.
  QTest::mouseClick(protection->panel()->syncButton(), Qt::LeftButton);
  waitUntilIdle();
  EXPECT_EQ(protection->panel()->lastCopyLabel()->text(), QStringLiteral("Last copy: ") + name);
  shots(QStringLiteral("protection_page_after_backup"));
}

// "Restore from backup…" on a computer that holds a shop: the prompt opens
// in the Documents backups folder, a file that cannot be restored is
// refused in the message bar before anything is asked, the question says
// what leaves the screens, Cancel changes nothing, and "Restore" brings the
// copy back and ends at the PIN sign-in.
TEST_F(BackOfficeScreensTest, BackupAndSyncRestoresACopyAfterTheReplacingQuestionAtTheSignIn) {
  openSignedIn();
  auto* protection = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protection, nullptr);
  QTest::mouseClick(protection->panel()->backUpButton(), Qt::LeftButton);
  waitUntilIdle();
  ASSERT_TRUE(controller().lastBackupPath().has_value())
      << controller().statusMessage().toStdString();
  const QString copy = *controller().lastBackupPath();
  // Made after the copy: the restore takes it off the screens again.
  controller().upsertGoldCustomerMaster({.legacyCustomerCode = QStringLiteral("C-900"),
                                         .displayName = QStringLiteral("Kwesi Later"),
                                         .legacyBalanceAmount = 50});
  settle();
  testing::ScriptedFilePrompts prompts;
  // The staging path is worked out from the path of the shop's own database. A refused or
  // cancelled restore must leave no file there; this is read after both.
  const auto stagedCopyLeft = [&] {
    return QFile::exists(restoreStagingPathFor(controller().databasePath()));
  };

  // A file that is no backup: told whole until read, nothing asked.
  const QString notes = dir.writeFile(QStringLiteral("notes.db"), "Not a database at all.");
  // The file exists and has the right ending but is not a database, so the refusal comes from
  // reading its content and not from a missing file.
  prompts.answerOpen(notes);
  QTest::mouseClick(protection->panel()->restoreButton(), Qt::LeftButton);
  settle();
  ASSERT_EQ(prompts.openRequests().size(), 1);
  EXPECT_EQ(prompts.openRequests().back().title, QStringLiteral("Choose backup file"));
  // The prompt starts where the controller keeps its copies in Documents, so the file just made is
  // at hand without any searching.
  EXPECT_EQ(prompts.openRequests().back().startFolder, controller().documentsBackupDirectory());
  EXPECT_EQ(shownRestoreQuestion(), nullptr);
  // Guarded: the notice deletes itself once closed.
  QPointer<BackupRestoreNotice> refusal = window->findChild<BackupRestoreNotice*>();
  ASSERT_FALSE(refusal.isNull());
  ASSERT_TRUE(refusal->isVisible());
  EXPECT_EQ(refusal->text(),
            controller().backupRestoreQuestion(notes).refusal.value_or(QStringLiteral("<none>")));
  EXPECT_EQ(QApplication::focusWidget(), refusal->okButton());
  testing::saveShotWithDialog(window.get(), refusal,
                              QStringLiteral("protection_restore_refused_1024x700.png"));
  QTest::keyClick(refusal, Qt::Key_Return);
  settle();
  // Either outcome counts as closed. Qt may put off deleting the notice, so it can still exist for
  // a moment while hidden.
  EXPECT_TRUE(refusal.isNull() || !refusal->isVisible());
  EXPECT_FALSE(stagedCopyLeft());
  EXPECT_TRUE(controller().currentUser().has_value());

  // The copy: the question says what leaves the screens; Cancel keeps all.
  prompts.answerOpen(copy);
  QTest::mouseClick(protection->panel()->restoreButton(), Qt::LeftButton);
  settle();
  BackupRestoreDialog* question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr) << bar()->text().toStdString();
  EXPECT_TRUE(question->text().contains(kStoreName)) << question->text().toStdString();
  EXPECT_TRUE(question->text().contains(QStringLiteral("leaves every screen")))
      << question->text().toStdString();
  EXPECT_EQ(question->restoreButton()->text(), QStringLiteral("Restore"));
  expectDialogWholeAtBothSizes(question, question->textLabel(),
                               {question->cancelButton(), question->restoreButton()},
                               QStringLiteral("protection_restore_question"));
  QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(shownRestoreQuestion(), nullptr);
  EXPECT_FALSE(stagedCopyLeft());
  EXPECT_TRUE(controller().currentUser().has_value());
  // The one customer is the one added after the copy was made; the copy holds none. The count
  // therefore stays 1 through refusal and cancel, and drops to 0 only when the restore has gone
  // through.
  EXPECT_EQ(controller().goldCustomerMasters().size(), 1u);
  shots(QStringLiteral("protection_page_restore"), [&] {
    protection->scrollArea()->ensureWidgetVisible(protection->panel()->restoreButton(), 0, 24);
  });

  // Restored: nobody is signed in, the sign-in says what came back, and the
  // owner finds the shop as the copy had it.
  prompts.answerOpen(copy);
  QTest::mouseClick(protection->panel()->restoreButton(), Qt::LeftButton);
  settle();
  question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr);
  // Restoring over a shop takes the PIN of the person signed in, so it is typed before "Restore"
  // is pressed.
  QTest::keyClicks(question->pinField(), kOwnerPin);
  QTest::mouseClick(question->restoreButton(), Qt::LeftButton);
  // The restore ends with a change of screen, so the test waits for the login itself. The cast
  // gives null for as long as another screen is current.
  processEventsUntil([&] { return qobject_cast<LoginScreen*>(page->currentScreen()) != nullptr; });
  auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr) << controller().statusMessage().toStdString();
  EXPECT_FALSE(controller().currentUser().has_value());
  EXPECT_EQ(login->statusText(), controller().statusMessage());
  EXPECT_TRUE(controller().statusMessage().contains(kStoreName))
      << controller().statusMessage().toStdString();
  shot(QStringLiteral("protection_restored_sign_in_1024x700.png"));
  // The digits go in one at a time, as on the keypad, and fireAutoSubmit() then hands in the PIN.
  // A shell on the page afterwards means that the sign-in was accepted.
  for (const QChar c : kOwnerPin) login->handleKeypad(QString(c));
  login->fireAutoSubmit();
  settle();
  ASSERT_NE(page->shell(), nullptr) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
  EXPECT_TRUE(controller().goldCustomerMasters().empty());
}

// "Restore from backup…" of a copy that a cashier changed with SQLite: one
// in which nobody but him can sign in is refused whole in the notice,
// naming the file, and so is one holding her account twice, neither row
// under her own key, one under a PIN he chose, naming her; one in which he
// made himself owner and switched the keeper off asks with both said
// plainly: who can sign in to it, and that the keeper restoring it could
// not; one in which he replaced her PIN says her PIN here may not sign her
// in to it and another may; one holding her row twice names her once; one
// in which an owner he added and he himself keep her PIN plain tells her
// she cannot sign in to it. The long question scrolls inside its card with
// "Cancel" and "Restore" in reach at every size.
TEST_F(BackOfficeScreensTest, BackupAndSyncTellsTheKeeperWhoCanSignInToAChangedCopy) {
  openSignedIn();
  auto* protection = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protection, nullptr);
  QTest::mouseClick(protection->panel()->backUpButton(), Qt::LeftButton);
  waitUntilIdle();
  ASSERT_TRUE(controller().lastBackupPath().has_value())
      << controller().statusMessage().toStdString();
  const QString copy = *controller().lastBackupPath();
  // The changed copies lie in folders of their own but keep this file name, which is why the one
  // name fits the texts of both refusals below.
  const QString file = QFileInfo(copy).fileName();
  testing::ScriptedFilePrompts prompts;
  // One round of choosing a file: the answer is queued, then the button opens the prompt that
  // takes it. What follows, a notice or a question, is left to the caller to look up.
  const auto ask = [&](const QString& path) {
    prompts.answerOpen(path);
    QTest::mouseClick(protection->panel()->restoreButton(), Qt::LeftButton);
    settle();
  };

  // Nobody but the cashier signs in: refused, told whole until read.
  ask(testing::changedBackupCopy(copy, dir.filePath(QStringLiteral("cashier-only")),
                                 "UPDATE scoped_users SET is_active = 0 WHERE role <> 'cashier'"));
  // Cancel leaves nothing staged, and the keeper signed in.
  const auto cancel = [&](BackupRestoreDialog* asked) {
    // Ends a case in the state the next one starts from: no staged copy, and the same keeper still
    // signed in. Comparing the display name shows that it is really her and not just somebody.
    QTest::mouseClick(asked->cancelButton(), Qt::LeftButton);
    settle();
    EXPECT_FALSE(QFile::exists(restoreStagingPathFor(controller().databasePath())));
    ASSERT_TRUE(controller().currentUser().has_value());
    EXPECT_EQ(controller().currentUser()->displayName, kOwnerName);
  };
  // A refusal is told whole until read, and nothing is left staged.
  const auto expectRefused = [&](const QString& text, const QString& shotName) {
    // findChild() gives the first notice it meets, so the notice of an earlier case must be gone
    // before the next is looked up. Closing it and calling settle() at the end sees to that.
    QPointer<BackupRestoreNotice> refusal = window->findChild<BackupRestoreNotice*>();
    ASSERT_FALSE(refusal.isNull());
    ASSERT_TRUE(refusal->isVisible());
    EXPECT_EQ(refusal->text(), text);
    testing::saveShotWithDialog(window.get(), refusal, shotName);
    QTest::keyClick(refusal, Qt::Key_Return);
    settle();
    EXPECT_FALSE(QFile::exists(restoreStagingPathFor(controller().databasePath())));
  };
  expectRefused(QStringLiteral("The backup ") + file +
                    QStringLiteral(" holds no owner, admin or manager who can sign in. The first "
                                   "sign-in after a restore is one of theirs, so nobody could "
                                   "sign in to the restored shop, and it cannot be restored. "
                                   "Nothing was changed."),
                QStringLiteral("protection_restore_nobody_signs_in_1024x700.png"));

  // Her account twice, neither row under her own key, the second under a
  // PIN the cashier chose.
  const std::string herRowAgain = testing::accountsHeldTwice("display_name = 'Ama Mensah'");
  // Three steps make the case. The shared SQL adds a second row for her whose key starts with
  // "again::"; the first UPDATE puts "moved::" before the key of her original row, leaving the
  // added one alone; the second gives the added row a digest of 7391. Now neither row has her old
  // key, and their PINs differ.
  ask(testing::changedBackupCopy(copy, dir.filePath(QStringLiteral("twice-split")),
                                 herRowAgain +
                                     "UPDATE scoped_users SET scoped_key = 'moved::' || "
                                     "scoped_key WHERE display_name = 'Ama Mensah' AND "
                                     "scoped_key NOT LIKE 'again::%';"
                                     "UPDATE scoped_users SET pin_hash = '" +
                                     PinDigest::hash(QStringLiteral("7391")).toStdString() +
                                     "' WHERE scoped_key LIKE 'again::%'"));
  expectRefused(QStringLiteral("The backup ") + file +
                    QStringLiteral(" holds the staff account of ") + kOwnerName +
                    QStringLiteral(" twice, and the two differ in its PIN: the restored shop "
                                   "could not tell which of them signs in as that person, so it "
                                   "cannot be restored. Nothing was changed."),
                QStringLiteral("protection_restore_account_twice_1024x700.png"));

  // The cashier made himself owner and switched the keeper off.
  ask(testing::changedBackupCopy(
      copy, dir.filePath(QStringLiteral("taken-over")),
      "UPDATE scoped_users SET role = 'owner' WHERE username = 'kofi';"
      "UPDATE scoped_users SET is_active = 0 WHERE display_name = 'Ama Mensah'"));
  // This copy is not refused, because someone can still make the first sign-in: the former
  // cashier, whose role in the copy is now owner. The question lists accounts with the role the
  // copy gives them, which is why he appears as "(owner)" and she, switched off, is not in the
  // list.
  BackupRestoreDialog* question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr) << bar()->text().toStdString();
  const QString text = question->text();
  EXPECT_TRUE(text.contains(QStringLiteral("Its first sign-in can be made by:\n\u2022 ") +
                            kCashierName + QStringLiteral(" (owner)\n\nYou, ") + kOwnerName +
                            QStringLiteral(", cannot sign in to the restored shop: your account "
                                           "in this backup is switched off. After the restore "
                                           "you can no longer sign in on this computer; only "
                                           "those named above can.")))
      << text.toStdString();
  EXPECT_TRUE(text.contains(QStringLiteral("leaves every screen"))) << text.toStdString();
  EXPECT_EQ(QApplication::focusWidget(), question->cancelButton()) << "a stray Enter cancels";
  testing::expectRestoreQuestionInReach(window.get(), question,
                                        QStringLiteral("protection_restore_question_keeper"), true);
  cancel(question);

  // Her PIN replaced in the copy by one the cashier chose: she is named,
  // and told that the PIN she signs in with here may not open it.
  ask(testing::changedBackupCopy(copy, dir.filePath(QStringLiteral("pin-replaced")),
                                 "UPDATE scoped_users SET pin_hash = '" +
                                     PinDigest::hash(QStringLiteral("7391")).toStdString() +
                                     "' WHERE display_name = 'Ama Mensah'"));
  // She is still listed, since her account is active and has a PIN. A digest does not reveal the
  // PIN behind it, so the question can only say that the saved PINs do not match, and its wording
  // stays at "may".
  question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr) << bar()->text().toStdString();
  EXPECT_TRUE(question->text().contains(
      QStringLiteral("Its first sign-in can be made by:\n\u2022 ") + kOwnerName +
      QStringLiteral(" (admin)\n\nYou, ") + kOwnerName +
      QStringLiteral(": your account in this backup does not hold the PIN saved for you here, so "
                     "your PIN here may not sign you in to the restored shop, and another PIN "
                     "may sign in as you.\n\n")))
      << question->text().toStdString();
  cancel(question);

  // Her row twice: she is one account, named and counted once.
  ask(testing::changedBackupCopy(copy, dir.filePath(QStringLiteral("twice")), herRowAgain));
  question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr) << bar()->text().toStdString();
  // The copy holds three active rows, hers twice and the cashier's once, yet the question counts 2
  // accounts. Both her rows have the same PIN, so the copy is not refused as it was for two that
  // differ.
  EXPECT_TRUE(question->text().contains(QStringLiteral(":\n\u2022 2 active staff accounts\n")))
      << question->text().toStdString();
  EXPECT_TRUE(
      question->text().contains(QStringLiteral("Its first sign-in can be made by:\n\u2022 ") +
                                kOwnerName + QStringLiteral(" (admin)\n\n")))
      << question->text().toStdString();
  // Her PIN still opens her account in this copy, so the paragraph that speaks to her must be left
  // out altogether.
  EXPECT_FALSE(question->text().contains(QStringLiteral("You, ")))
      << question->text().toStdString();
  cancel(question);

  // An owner the cashier added, and her PIN kept plain on his own account.
  ask(testing::changedBackupCopy(
      copy, dir.filePath(QStringLiteral("her-pin-plain")),
      "INSERT INTO scoped_users (scoped_key, user_id, username, display_name, role, tenant_id, "
      "store_id, branch_id, device_id, pin, pin_hash, is_active) SELECT replace(scoped_key, "
      "user_id, 'yaw'), 'yaw', 'yaw', 'Yaw Owner', 'owner', tenant_id, store_id, branch_id, "
      "device_id, '7391', NULL, 1 FROM scoped_users WHERE username = 'kofi';"
      "UPDATE scoped_users SET pin = '" +
          kOwnerPin.toStdString() + "', pin_hash = NULL WHERE username = 'kofi'"));
  // The INSERT copies the cashier's row under a new user id, with the role owner and the plain PIN
  // 7391; the UPDATE then puts her PIN, in plain form, on the cashier's row. Her PIN now opens two
  // accounts and signs in neither, so Yaw is the only one left in the list.
  question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr) << bar()->text().toStdString();
  EXPECT_TRUE(question->text().contains(
      QStringLiteral("Its first sign-in can be made by:\n\u2022 Yaw Owner (owner)\n\nYou, ") +
      kOwnerName +
      QStringLiteral(", cannot sign in to the restored shop: your account in this backup has the "
                     "same PIN as another active account in it, and a PIN two accounts share "
                     "signs neither of them in. After the restore you can no longer sign in on "
                     "this computer; only those named above can.")))
      << question->text().toStdString();
  cancel(question);
}

// Restoring over her own shop, the keeper confirms with her PIN, typed in
// "Your PIN" and Enter: a PIN not hers is refused under the field with the
// question still open; hers, which a fresh digest the cashier gave his own
// account in the copy also opens, brings the warning naming him and
// "Restore anyway", which restores. The restored sign-in then refuses her
// PIN as shared, as the warning said.
TEST_F(BackOfficeScreensTest, TheKeepersPinConfirmsARestoreAndWarnsWhenItWouldBeShared) {
  openSignedIn();
  auto* protection = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protection, nullptr);
  QTest::mouseClick(protection->panel()->backUpButton(), Qt::LeftButton);
  waitUntilIdle();
  ASSERT_TRUE(controller().lastBackupPath().has_value())
      << controller().statusMessage().toStdString();
  testing::ScriptedFilePrompts prompts;
  // The cashier keeps his role and his account; only his digest is replaced by one made from her
  // PIN. The clash cannot be seen by comparing stored digests as text: it shows when her typed PIN
  // is tried against his account.
  prompts.answerOpen(testing::changedBackupCopy(
      *controller().lastBackupPath(), dir.filePath(QStringLiteral("pin-shared")),
      "UPDATE scoped_users SET pin_hash = '" + PinDigest::hash(kOwnerPin).toStdString() +
          "' WHERE username = 'kofi'"));
  QTest::mouseClick(protection->panel()->restoreButton(), Qt::LeftButton);
  settle();
  QPointer<BackupRestoreDialog> question = shownRestoreQuestion();
  ASSERT_FALSE(question.isNull()) << bar()->text().toStdString();
  AppTextField* pin = question->pinField();
  ASSERT_TRUE(pin->isVisible());
  EXPECT_EQ(QApplication::focusWidget(), question->cancelButton()) << "a stray Enter cancels";

  QTest::mouseClick(pin, Qt::LeftButton);
  // The cashier's PIN is valid in this shop, so the refusal shows that the question wants the PIN
  // of the person signed in and not just one that opens some account.
  QTest::keyClicks(pin, kCashierPin);
  QTest::keyClick(pin, Qt::Key_Return);
  settle();
  ASSERT_FALSE(question.isNull());
  ASSERT_TRUE(question->isVisible());
  EXPECT_EQ(question->pinNote()->text(),
            QStringLiteral("That is not your PIN, ") + kOwnerName +
                QStringLiteral(", so nothing was restored. Type the PIN you sign in with on "
                               "this computer."));
  EXPECT_EQ(question->restoreButton()->text(), QStringLiteral("Restore"));
  ASSERT_TRUE(controller().currentUser().has_value());

  // The refused PIN stays selected: her own replaces it.
  QTest::keyClicks(pin, kOwnerPin);
  // The note goes as soon as she types again, before the new PIN is handed in, so the old refusal
  // does not stand beside a PIN that has not been checked yet.
  EXPECT_TRUE(question->pinNote()->isHidden());
  QTest::keyClick(pin, Qt::Key_Return);
  settle();
  ASSERT_FALSE(question.isNull());
  ASSERT_TRUE(question->isVisible());
  // Her PIN is right, yet nothing is restored. It is also tried on the other accounts of the copy,
  // and since it opens the cashier's too, the question stays open with a warning and a second step
  // is needed.
  EXPECT_EQ(question->pinNote()->text(),
            QStringLiteral("You, ") + kOwnerName +
                QStringLiteral(": your PIN will not sign you in to the restored shop: it also "
                               "opens the account of ") +
                kCashierName +
                QStringLiteral(", so it would be refused as shared. Restore anyway only if one "
                               "of those named above can make its first sign-in; otherwise "
                               "choose Cancel."));
  EXPECT_EQ(question->restoreButton()->text(), QStringLiteral("Restore anyway"));
  EXPECT_TRUE(controller().currentUser().has_value());
  testing::saveShotWithDialog(window.get(), question,
                              QStringLiteral("protection_restore_pin_shared_1024x700.png"));

  // The PIN stands as typed, so this second press is the whole confirmation. It must lead to the
  // login like a restore without a warning.
  QTest::mouseClick(question->restoreButton(), Qt::LeftButton);
  processEventsUntil([&] { return qobject_cast<LoginScreen*>(page->currentScreen()) != nullptr; });
  auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr) << controller().statusMessage().toStdString();
  EXPECT_FALSE(controller().currentUser().has_value());
  for (const QChar c : kOwnerPin) login->handleKeypad(QString(c));
  login->fireAutoSubmit();
  settle();
  // No shell means that the PIN was turned down. The digits are the same that confirmed the
  // restore; what changed is that two active accounts now answer to them.
  EXPECT_EQ(page->shell(), nullptr);
  EXPECT_TRUE(controller().statusMessage().contains(QStringLiteral("more than one active")))
      << controller().statusMessage().toStdString();
}

// ---- Automatic sync and backup panel ---------------------------------------------

TEST_F(BackOfficeScreensTest, TheAutoConfigPanelStoresOneValueAtATimeAndLocksForCashiers) {
  auto shop = start(freshTerminal(), QStringLiteral("panel"));
  signIn(*shop, UserRole::owner);
  shop->updateSyncSettings(true, 7, 30);
  QWidget host;
  host.resize(420, 420);
  auto* panel = new SyncAutoConfigPanel(*shop, &host);
  panel->resize(host.size());
  host.show();
  settle();
  // 7 is no choice: the first one shows.
  EXPECT_EQ(panel->syncEveryRow()->dropDown()->currentText(), QStringLiteral("3 min"));
  EXPECT_TRUE(panel->managerOnlyBadge()->isHidden());
  // A copy by value, taken before any case acts, so the cases can show that a setting they did not
  // touch still has its first value.
  const SystemSettings start = shop->systemSettings();

  struct Case {
    const char* name;
    std::function<void()> act;
    std::function<void(const SystemSettings&)> expect;
  };
  // The cases run on one panel and one shop, and each starts from what the one before left. Sync
  // stays off and the interval stays at 15 from the second case on, so they cannot be reordered or
  // run alone.
  forEachCase<Case>(
      {{"sync every 15",
        [&] {
          QComboBox* box = panel->syncEveryRow()->dropDown();
          box->setFocus();
          // The box starts on its first entry, 3 min, and three steps down reach 15 min. Each step
          // is stored as it is made, so this one case accounts for three of the audit entries
          // counted below.
          for (int i = 0; i < 3; ++i) QTest::keyClick(box, Qt::Key_Down);
        },
        [&](const SystemSettings& s) {
          EXPECT_EQ(s.syncIntervalMinutes, 15);
          EXPECT_TRUE(s.autoSyncEnabled);
          EXPECT_EQ(s.autoBackupIntervalMinutes, start.autoBackupIntervalMinutes);
        }},
       {"auto-sync off", [&] { QTest::mouseClick(panel->autoSyncRow()->toggle(), Qt::LeftButton); },
        [&](const SystemSettings& s) {
          EXPECT_FALSE(s.autoSyncEnabled);
          EXPECT_EQ(s.syncIntervalMinutes, 15);
          EXPECT_FALSE(panel->syncEveryRow()->dropDown()->isEnabled());
          // Switching sync off locks the interval but does not clear it, so the old choice is
          // still there when sync is switched on again.
          EXPECT_EQ(panel->syncEveryRow()->dropDown()->currentText(), QStringLiteral("15 min"));
        }},
       {"backup every 60",
        [&] {
          QComboBox* box = panel->backupEveryRow()->dropDown();
          box->setFocus();
          QTest::keyClick(box, Qt::Key_Down);
        },
        [&](const SystemSettings& s) {
          EXPECT_EQ(s.autoBackupIntervalMinutes, 60);
          EXPECT_FALSE(s.autoSyncEnabled);
          EXPECT_EQ(s.syncIntervalMinutes, 15);
          EXPECT_TRUE(s.autoBackupEnabled);
        }},
       {"auto-backup off by Space",
        [&] {
          panel->autoBackupRow()->toggle()->setFocus();
          QTest::keyClick(panel->autoBackupRow()->toggle(), Qt::Key_Space);
        },
        [&](const SystemSettings& s) {
          EXPECT_FALSE(s.autoBackupEnabled);
          EXPECT_EQ(s.autoBackupIntervalMinutes, 60);
          EXPECT_FALSE(panel->backupEveryRow()->dropDown()->isEnabled());
        }},
       {"cloud backup never reacts",
        [&] { QTest::mouseClick(panel->cloudBackupRow()->toggle(), Qt::LeftButton); },
        [&](const SystemSettings& s) {
          // The switch stays on although it was clicked, and the settings stay as the previous
          // case left them. The row shows a state and offers no choice.
          EXPECT_TRUE(panel->cloudBackupRow()->toggle()->isOn());
          EXPECT_FALSE(s.autoBackupEnabled);
        }}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        c.act();
        settle();
        c.expect(shop->systemSettings());
      });
  // The first save above, three steps down to 15, auto-sync off, 60.
  EXPECT_EQ(auditEvents(*shop, QStringLiteral("settings.sync.updated")).size(), 6u);
  // The backup switch has an event of its own, and only the Space key caused one. The backup
  // interval is recorded among the sync events instead, which makes that count 1 + 3 + 1 + 1 = 6;
  // the click on cloud backup added nothing to either.
  EXPECT_EQ(auditEvents(*shop, QStringLiteral("settings.backup.updated")).size(), 1u);

  // A cashier sees the values, marked "Manager only", and changes nothing.
  signIn(*shop, UserRole::cashier);
  panel->refresh();
  settle();
  EXPECT_FALSE(panel->managerOnlyBadge()->isHidden());
  for (SyncConfigRow* row : panel->rows()) {
    // A row holds either a switch or a drop-down. A row without a switch is taken to have a
    // drop-down, so a new kind of row would need a branch here.
    QWidget* control = row->toggle() != nullptr ? static_cast<QWidget*>(row->toggle())
                                                : static_cast<QWidget*>(row->dropDown());
    EXPECT_FALSE(control->isEnabled()) << row->title().toStdString();
  }
  // The whole settings object is compared, so a click that slipped past the lock would be caught
  // whichever value it changed.
  const SystemSettings locked = shop->systemSettings();
  QTest::mouseClick(panel->autoSyncRow()->toggle(), Qt::LeftButton);
  EXPECT_EQ(shop->systemSettings(), locked);

  // Rows stack below 300 px, the header (with its badge) below 320.
  const int inset = panel->width() - panel->autoSyncRow()->box()->width();
  // The limit applies to the row's inner box, so the panel is made wider by `inset`. The object
  // name carries the layout in use, which lets the test read the switch at 299 and 300 without
  // measuring positions.
  forEachCase<std::pair<int, QString>>(
      {{299, QStringLiteral("_compact_stack")}, {300, QStringLiteral("_split_row")}},
      [&](const std::pair<int, QString>& c) {
        panel->resize(c.first + inset, 420);
        settle();
        for (SyncConfigRow* row : panel->rows()) {
          ASSERT_EQ(row->box()->width(), c.first);
          EXPECT_EQ(row->box()->objectName(), QStringLiteral("sync_auto_config_") +
                                                  syncAutoConfigKeyPart(row->title()) + c.second);
        }
      });
  // Everything in the panel's width that is not header is kept and 319 added, which makes the
  // header exactly 319 px wide, one below its limit.
  panel->resize(panel->width() - panel->header()->width() + 319, 420);
  settle();
  EXPECT_EQ(panel->header()->objectName(), QStringLiteral("sync_auto_config_header_compact_stack"));
  // The width stays at 319 while the user changes. With an owner signed in the badge is hidden and
  // the header fits on one line again, so its limit of 320 applies only while the badge is shown.
  signIn(*shop, UserRole::owner);
  panel->refresh();
  EXPECT_EQ(panel->header()->objectName(), QStringLiteral("sync_auto_config_header_split_row"));
  // Letters are lowered, a run of other characters such as " & " becomes one underscore, and none
  // is left at the end: the "!" disappears. The object names checked above are built with this
  // same function.
  EXPECT_EQ(syncAutoConfigKeyPart(QStringLiteral("Auto-sync & backup!")),
            QStringLiteral("auto_sync_backup"));
}

// ---- Settings page ------------------------------------------------------------------

class SettingsPageTest : public BackOfficeScreensTest {
 protected:
  // The result is null when the page did not open, for instance after a sign-in that failed. Tests
  // assert on it before they touch the dashboard.
  SettingsPage* openSettings(const testing::ControllerEnvironment& variables = freshTerminal()) {
    openSignedIn(variables);
    return openPage<SettingsPage>(VelmorantShellRoute::setup);
  }

  static QString value(CompactSettingsPanel* panel, const QString& label) {
    CompactSettingRow* row = panel->row(label);
    return row != nullptr ? row->data().value : QStringLiteral("<none>");
  }
  // Expects the row to exist, since there is no tone that could stand for a missing one. Check the
  // value first where a row may be absent.
  static StatusTone tone(CompactSettingsPanel* panel, const QString& label) {
    return panel->row(label)->data().tone;
  }

  // A link file like `linkFile` with other names, or of another shop
  // altogether (other ids): anybody holding one of a shop's files can make
  // one, as the checksum is public.
  QString linkFileLike(const QString& linkFile, const QString& name, const QString& shopName,
                       const QString& idSuffix = {}) const {
    QFile source(linkFile);
    EXPECT_TRUE(source.open(QIODevice::ReadOnly));
    const QString json = packJsonLike(QString::fromUtf8(source.readAll()), shopName, idSuffix);
    return dir.writeFile(name, json.toUtf8());
  }
  // A fresh counter joined to the shop of `linkFile` by its keeper Kojo
  // (PIN 5820), opened afresh in the window, signed in, on the settings
  // page; its dashboard, or null (and the failure told).
  SetupDashboard* openSettingsOnJoinedCounter(const QString& linkFile) {
    {
      // The counter is joined by a controller of its own, inside a block, so that it is gone
      // before the window opens the same terminal's data. Two live controllers would otherwise
      // work on one database.
      auto counter = start(freshTerminal());
      const bool joined = waitForTask(counter->importDeviceSetupPackFile(
          false, {}, linkFile,
          VelmorantController::JoiningKeeperInput{.displayName = QStringLiteral("Kojo Joiner"),
                                                  .pin = QStringLiteral("5820")}));
      // Disposed before the result is looked at, so a failed join closes its controller as well.
      counter->dispose();
      if (!joined) {
        // GoogleTest's fatal ASSERT macros return without a value and cannot be used in a function
        // that returns a pointer. The failure is added by hand and null returned, which the
        // callers assert on.
        ADD_FAILURE() << "the join failed";
        return nullptr;
      }
    }
    // Opened over the data the join left behind, so the window should start at the sign-in and not
    // at the setup. The cast below tells if it does not, and names the screen that came instead.
    openWindow(freshTerminal(), true, [this](AppUpdaterOptions& o) {
      o.temporaryDirectory = dir.filePath(QStringLiteral("tmp"));
    });
    auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
    if (login == nullptr) {
      ADD_FAILURE() << "no sign-in: " << page->currentScreenKey().toStdString();
      return nullptr;
    }
    for (const QChar c : QStringLiteral("5820")) login->handleKeypad(QString(c));
    login->fireAutoSubmit();
    settle();
    if (page->shell() == nullptr) {
      ADD_FAILURE() << controller().statusMessage().toStdString();
      return nullptr;
    }
    waitUntilIdle();
    auto* settings = openPage<SettingsPage>(VelmorantShellRoute::setup);
    return settings != nullptr ? settings->dashboard() : nullptr;
  }
  // The question open over the window, or null.
  ReplaceShopDataDialog* openQuestion() const {
    // Closed questions can remain children of the window until Qt deletes them, so only a visible
    // one counts as open.
    for (ReplaceShopDataDialog* open : window->findChildren<ReplaceShopDataDialog*>()) {
      if (open->isVisible()) return open;
    }
    return nullptr;
  }
};

TEST_F(SettingsPageTest, TheSummariesReadTheShopAndEachTabRenders) {
  SettingsPage* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  SetupDashboard* board = settings->dashboard();
  EXPECT_EQ(board->tabPages()->currentIndex(), 0);
  EXPECT_TRUE(board->demoBanner()->isHidden());
  // The two staff members are the owner and the cashier of the fixture's shop. Each tile is read
  // as "label=value", so a wrong label fails as clearly as a wrong number.
  EXPECT_EQ(tileTexts(board->metricStrip()),
            (QStringList{"Staff=2", "Device mode=Local", "Stock alerts=Clear"}));
  CompactSettingsPanel* profile = board->panel(QStringLiteral("Shop receipt profile"));
  EXPECT_EQ(value(profile, QStringLiteral("Shop")), kStoreName);
  // A reference into the controller: the expected texts come from the profile the page itself
  // reads, so the fixture can change its details without the loop below being touched.
  const StoreProfile& store = controller().storeProfile();
  const std::pair<const char*, std::optional<QString>> optional[] = {
      {"Phone", store.phone},
      {"Email", store.email},
      {"Tax no.", store.taxRegistrationNumber},
      {"MoMo", store.mobileMoneyNumber},
      {"Receipt footer", store.receiptFooter}};
  for (const auto& [label, stored] : optional) {
    // A detail that is missing and one made of spaces both show as "-". The number for tax is
    // checked once more by itself below, because this loop would pass whether it was filled in or
    // not.
    EXPECT_EQ(value(profile, QString::fromLatin1(label)),
              stored && !stored->trimmed().isEmpty() ? *stored : QStringLiteral("-"))
        << label;
  }
  EXPECT_EQ(value(profile, QStringLiteral("Tax no.")), QStringLiteral("-"));
  EXPECT_EQ(tone(profile, QStringLiteral("Tax no.")), StatusTone::warning);
  // Dividers stand between rows, none before the first or after the last, so six of them go with
  // seven rows.
  EXPECT_EQ(profile->dividerCount(), 6);
  CompactSettingsPanel* computer = board->panel(QStringLiteral("This computer"));
  EXPECT_EQ(value(computer, QStringLiteral("Local data file")), controller().databasePath());
  EXPECT_FALSE(computer->detailsOpen());
  QList<StatusBadge*> stock = board->stockBadges();
  ASSERT_EQ(stock.size(), 4);
  EXPECT_EQ(stock[1]->label(), QStringLiteral("0 out of stock"));
  EXPECT_EQ(stock[1]->tone(), StatusTone::success);
  EXPECT_EQ(board->stockAlertSwitch()->subtitle(), QStringLiteral("No stock alerts"));

  // The names follow the order of the dashboard's Tab values, because the loop turns its index
  // into a Tab. Index 1 is the "Store & device" tab, the one with the details section.
  const QString names[] = {"shop_profile", "store_device", "app_defaults", "updates", "printer"};
  for (int tab = 0; tab < 5; ++tab) {
    shots(QStringLiteral("settings_page_") + names[tab], [&] {
      board->showTab(static_cast<SetupDashboard::Tab>(tab));
      // Opened and closed again, so an even number of clicks leaves the details closed for each of
      // the three pictures, however often `shots` repeats this step.
      if (tab == 1) {
        computer->detailsToggle()->click();
        computer->detailsToggle()->click();
      }
    });
  }
  // The details open by keyboard.
  board->showTab(SetupDashboard::Tab::storeDevice);
  settle();
  // The section was left closed by the loop above, so one press of Space must open it.
  computer->detailsToggle()->setFocus();
  QTest::keyClick(computer->detailsToggle(), Qt::Key_Space);
  EXPECT_TRUE(computer->detailsOpen());
  shot(QStringLiteral("settings_page_store_device_details_1024x700.png"));

  // The tabs go by the arrow keys.
  board->tabBar()->setFocus();
  // The page is on "Store & device", index 1, so one step to the right lands on index 2.
  QTest::keyClick(board->tabBar(), Qt::Key_Right);
  EXPECT_EQ(board->tabPages()->currentIndex(), 2);

  // The three "Store & device" components stand side by side from a window
  // 2200 wide.
  forEachCase<std::pair<int, bool>>({{2199, false}, {2200, true}},
                                    [&](const std::pair<int, bool>& c) {
                                      window->resize(c.first, 768);
                                      settle();
                                      EXPECT_EQ(board->storeDeviceSideBySide(), c.second);
                                    });
  window->resize(1024, 700);
  settle();
}

TEST_F(SettingsPageTest, TheStarterShopAndANetworkPrinterWithoutHostAreNamed) {
  auto shop = start(freshTerminal(), QStringLiteral("starter"));
  signIn(*shop, UserRole::owner);
  const AppConfig config = configFor(freshTerminal(), QStringLiteral("starter"));
  // The dashboards here are built directly, without a window, and need an updater for their
  // version panel. It shares the shop's configuration and is not asked to check for anything.
  AppUpdaterService updater(config, AppUpdaterOptions::forConfig(config), runner, programExit);
  // Scope and profile are kept by value, because the cases below overwrite both in the
  // controller's state and they are put back afterwards.
  const SyncContext scope = shop->syncContext();
  const StoreProfile starter = shop->storeProfile();
  struct Case {
    QString tenantId;
    QString storeId;
    std::optional<QString> phone;  // the starter shop's invented one counts as none
    QString notice;                // empty: no banner
  };
  const QString toFill = QStringLiteral(
      "The shop's contact details are still to be filled in: use Edit shop on the Shop profile "
      "tab.");
  // The ids are looked at first: one starter id, tenant or store, is enough for the starter notice
  // even with a real phone number. With ids of its own the shop is judged by its contact details,
  // where the starter's phone counts the same as none.
  forEachCase<Case>(
      {{QStringLiteral("tenant_demo"), scope.storeId, QStringLiteral("0244 000 111"),
        QStringLiteral("Starter shop details are still in use.")},
       {scope.tenantId, QStringLiteral("store_demo"), QStringLiteral("0244 000 111"),
        QStringLiteral("Starter shop details are still in use.")},
       {QStringLiteral("tenant_ama"),
        QStringLiteral("store_ama"),
        QStringLiteral("0244 000 111"),
        {}},
       {QStringLiteral("tenant_ama"), QStringLiteral("store_ama"), starter.phone, toFill},
       {QStringLiteral("tenant_ama"), QStringLiteral("store_ama"), std::nullopt, toFill}},
      [&](const Case& c) {
        // Starts from the real scope each time and changes two ids, so nothing of one case is left
        // over in the next.
        SyncContext context = scope;
        context.tenantId = c.tenantId;
        context.storeId = c.storeId;
        Access::state(*shop).syncContext = context;
        Access::state(*shop).storeProfile.phone = c.phone;
        // A new dashboard is built for each case, after the state was written directly and without
        // a signal; it reads its banner from that state while being built.
        SetupDashboard board(*shop, updater, {});
        EXPECT_EQ(board.demoBanner()->isHidden(), c.notice.isEmpty());
        if (!c.notice.isEmpty()) {
          EXPECT_EQ(board.demoBanner()->options().message, c.notice);
        }
      });
  // The real ids return before the printer settings are saved, so that save belongs to the shop
  // the controller was started with.
  Access::state(*shop).syncContext = scope;
  Access::state(*shop).storeProfile = starter;

  VelmorantController::ReceiptPrinterSettingsInput network;
  network.connectionType = QStringLiteral("network");
  network.printerMode = QStringLiteral("escpos_network");
  // The host is left out on purpose of the input, and the save still goes through, as the next
  // assertion confirms. The gap is then named on the page, in the check panel and in the printer
  // panel.
  shop->updateReceiptPrinterSettings(network);
  ASSERT_EQ(shop->systemSettings().receiptPrinterMode, QStringLiteral("escpos_network"))
      << shop->statusMessage().toStdString();
  SetupDashboard board(*shop, updater, {});
  EXPECT_EQ(tileTexts(board.metricStrip())[1], QStringLiteral("Device mode=Network"));
  CompactSettingsPanel* check = board.panel(QStringLiteral("Printer and scanner check"));
  EXPECT_EQ(check->row(QStringLiteral("Printer mode"))->data().value,
            QStringLiteral("Network printer selected but host/IP is missing"));
  CompactSettingsPanel* printer = board.panel(QStringLiteral("Default receipt printer"));
  EXPECT_EQ(printer->row(QStringLiteral("Selected printer"))->data().value,
            QStringLiteral("Network receipt printer not configured"));
  EXPECT_EQ(printer->row(QStringLiteral("Selected printer"))->data().tone, StatusTone::warning);

  // A stored window outside the six choices is one more entry, in order.
  shop->updateStockAlertSettings(true, 21);
  // 21 is placed by size between 14 and 30, which makes seven entries out of six.
  EXPECT_EQ(SetupDashboard::expiryEntries(21), (QList<int>{7, 14, 21, 30, 45, 60, 90}));
  // The dashboard was built before the value was saved, so this also shows that it takes in a new
  // entry while it is open.
  EXPECT_EQ(board.expiryDropDown()->currentText(), QStringLiteral("21"));
  EXPECT_EQ(board.expiryDropDown()->count(), 7);
}

TEST_F(SettingsPageTest, BusyWaitsTheButtonsButNeverTheStockAlerts) {
  SettingsPage* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  SetupDashboard* board = settings->dashboard();
  const QList<QPushButton*> buttons{board->editShopButton(), board->saveLinkButton(),
                                    board->importLinkButton(), board->selectPrinterButton()};
  // The controller stays busy until the gate is opened, so the locked buttons can be read at
  // leisure and not in a race against a real operation.
  testing::TestGate gate;
  QCoro::Task<BusyOperationOutcome> busy = testing::holdBusy(controller(), gate);
  settle();
  for (QPushButton* button : buttons)
    EXPECT_FALSE(button->isEnabled()) << button->text().toStdString();
  EXPECT_TRUE(board->stockAlertSwitch()->isEnabled());
  EXPECT_TRUE(board->expiryDropDown()->isEnabled());
  gate.open();
  settle();
  for (QPushButton* button : buttons)
    EXPECT_TRUE(button->isEnabled()) << button->text().toStdString();

  // The switch and "Days" store at once.
  board->showTab(SetupDashboard::Tab::storeDevice);
  settle();
  // Read and not assumed, so the check is that the key turned the switch over, whichever way the
  // fixture had it.
  const bool was = controller().stockAlertsEnabled();
  board->stockAlertSwitch()->setFocus();
  QTest::keyClick(board->stockAlertSwitch(), Qt::Key_Space);
  settle();
  EXPECT_EQ(controller().stockAlertsEnabled(), !was);
  EXPECT_EQ(board->stockAlertSwitch()->isOn(), !was);
  OutlinedDropDown* days = board->expiryDropDown();
  days->setFocus();
  // Found by its text, so the test does not depend on where 45 stands in the list. If it were
  // missing, findText() would give -1, the loop would not run, and the check of the stored days
  // would fail.
  const int target = days->findText(QStringLiteral("45"));
  while (days->currentIndex() < target) QTest::keyClick(days, Qt::Key_Down);
  settle();
  EXPECT_EQ(controller().expiryWarningDays(), 45);
  // Each key press in "Days" saves again, so this makes sure that those saves did not turn the
  // switch back.
  EXPECT_EQ(controller().stockAlertsEnabled(), !was);

  // "Select printer": the pick shows at once.
  board->showTab(SetupDashboard::Tab::printerScanner);
  settle();
  // The printer comes from a program's output, which the runner supplies here. It ends in a line
  // break that must not reach the row: "Front desk\n" is shown as "Front desk".
  runner.scriptExit(0, QStringLiteral("Front desk\n"));
  QTest::mouseClick(board->selectPrinterButton(), Qt::LeftButton);
  settle();
  CompactSettingsPanel* printer = board->panel(QStringLiteral("Default receipt printer"));
  EXPECT_EQ(printer->row(QStringLiteral("Selected printer"))->data().value,
            QStringLiteral("Front desk"));
  EXPECT_EQ(printer->row(QStringLiteral("Selected printer"))->data().tone, StatusTone::success);
}

TEST_F(SettingsPageTest, ALinkFileIsSavedAndTheShopsOwnFileIsRefusedBeforeAnyQuestion) {
  SettingsPage* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  SetupDashboard* board = settings->dashboard();
  board->showTab(SetupDashboard::Tab::storeDevice);
  settle();
  CompactSettingsPanel* another = board->panel(QStringLiteral("Add another computer"));
  testing::ScriptedFilePrompts prompts;

  // A cancelled or blank answer changes nothing and says nothing.
  prompts.answerSave(std::nullopt);
  // The answers are used in order: the first save is cancelled, the second gives a name of blanks,
  // and the import is cancelled. The three clicks below match them one for one.
  prompts.answerSave(QStringLiteral("  "));
  prompts.answerOpen(std::nullopt);
  bar()->dismiss();
  QTest::mouseClick(board->saveLinkButton(), Qt::LeftButton);
  QTest::mouseClick(board->saveLinkButton(), Qt::LeftButton);
  QTest::mouseClick(board->importLinkButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(bar()->isShowing());
  EXPECT_EQ(value(another, QStringLiteral("Last export")), QStringLiteral("-"));
  // Proves that both saves did ask, so the silence checked above comes from the answers and not
  // from a click that did nothing.
  ASSERT_EQ(prompts.saveRequests().size(), 2);
  EXPECT_EQ(prompts.saveRequests()[0].title, QStringLiteral("Save shop link file"));
  EXPECT_EQ(prompts.saveRequests()[0].suggestedName, controller().deviceSetupPackDefaultFileName());
  EXPECT_EQ(prompts.saveRequests()[0].extensions, QStringList{QStringLiteral("json")});

  const QString path = dir.filePath(QStringLiteral("ama.tillvane-device-setup.json"));
  prompts.answerSave(path);
  QTest::mouseClick(board->saveLinkButton(), Qt::LeftButton);
  waitUntilIdle();
  settle();
  EXPECT_TRUE(QFile::exists(path));
  EXPECT_EQ(bar()->text(), QStringLiteral("Shop link file saved. Copy it to the second computer."));
  EXPECT_EQ(bar()->tone(), StatusTone::neutral);
  EXPECT_EQ(bar()->durationMs(), 4000);
  EXPECT_EQ(value(another, QStringLiteral("Last export")), QStringLiteral("Saved"));
  EXPECT_EQ(tone(another, QStringLiteral("Last export")), StatusTone::success);

  // This shop's own link file is refused on the computer that holds the
  // shop before anything is asked: it would give the computer a new device
  // id and hide every account and record of the shop. Nothing changes.
  const SyncContext scope = controller().syncContext();
  // Taken after the save and before the import, so only the import can explain a difference.
  const std::size_t expenses = controller().goldExpenses().size();
  prompts.answerOpen(path);
  QTest::mouseClick(board->importLinkButton(), Qt::LeftButton);
  waitUntilIdle();
  settle();
  // The refusal must come before the question: nobody should be asked to confirm something that
  // will not be done.
  EXPECT_EQ(window->findChild<ReplaceShopDataDialog*>(), nullptr);
  EXPECT_EQ(bar()->text(),
            QStringLiteral("Import setup file failed: This computer already belongs to the shop "
                           "\"") +
                kStoreName +
                QStringLiteral("\". Its link file is for joining other computers to the shop; "
                               "nothing was changed here."));
  EXPECT_TRUE(bar()->isShowing());
  shot(QStringLiteral("settings_own_link_file_refused_1024x700.png"));
  EXPECT_TRUE(controller().syncContext() == scope);
  EXPECT_EQ(controller().goldExpenses().size(), expenses);
  EXPECT_EQ(controller().lastSetupPackImportPath(), std::nullopt);
  EXPECT_EQ(value(another, QStringLiteral("Last import")), QStringLiteral("-"));
  // The owner is still signed in, and their PIN opens the shop again.
  ASSERT_TRUE(controller().currentUser().has_value());
  EXPECT_FALSE(controller().needsOwnerOnboarding());
  // Staying signed in would not show that the accounts can still be found. Signing out and in
  // again looks the owner up anew in the shop's scope.
  controller().logout();
  EXPECT_TRUE(controller().authenticateByPin(kOwnerPin));
}

// Another shop's link file on a computer that runs its own shop: the
// question names what leaves every screen, with its counts, and the open
// shift's fate, whole and readable in the window at 800 x 600 and 1366 x
// 768; Cancel keeps everything, "Import and replace" joins and names the
// backup of the shop it leaves.
TEST_F(SettingsPageTest, ReplacingTheShopIsAskedWithWhatLeavesTheScreensAndNamesItsBackup) {
  const QString otherFile = otherShopLinkFile();
  SettingsPage* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  SetupDashboard* board = settings->dashboard();
  board->showTab(SetupDashboard::Tab::storeDevice);
  // The records are chosen so that each line of the question has something to count: this
  // supplier, a customer with a balance, one gold record and the capital from the shared helper,
  // and one sale for the ring cleaning.
  controller().upsertGoldSupplierMaster({.legacySupplierCode = QStringLiteral("S-010"),
                                         .displayName = QStringLiteral("Kumasi Refiners"),
                                         .legacyBalanceAmount = 1200});
  testing::recordYaasPurchaseAndTheCapital(controller(), 1710);
  controller().addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
  waitForTask(controller().completeCashSale(PaymentMethod::cash));
  waitUntilIdle();
  // The question is expected to say "1 sale", so the test stops here with the controller's status
  // if the sale was not completed.
  ASSERT_EQ(controller().sales().size(), 1u) << controller().statusMessage().toStdString();
  settle();
  testing::ScriptedFilePrompts prompts;
  // Unlike the fixture's method of the same name, which it hides here, this one also queues the
  // file and presses the import button before it looks for the visible question.
  const auto openQuestion = [&]() -> ReplaceShopDataDialog* {
    prompts.answerOpen(otherFile);
    QTest::mouseClick(board->importLinkButton(), Qt::LeftButton);
    settle();
    for (ReplaceShopDataDialog* open : window->findChildren<ReplaceShopDataDialog*>()) {
      if (open->isVisible()) return open;
    }
    return nullptr;
  };

  ReplaceShopDataDialog* question = openQuestion();
  ASSERT_NE(question, nullptr);
  auto* questionText = question->findChild<ElidedLabel*>(QStringLiteral("replaceShopDataText"));
  ASSERT_NE(questionText, nullptr);
  // The dialog must show the controller's text unchanged. The parts are then checked in that text,
  // so a failure tells a wrong question from a dialog that altered it.
  EXPECT_EQ(questionText->text(), controller().setupPackImportQuestion(otherFile).text);
  for (const QString& part :
       {QStringLiteral("\u2022 2 active staff accounts: switched off, except yours"),
        QStringLiteral("\u2022 1 sale\n"),
        QStringLiteral("\u2022 1 customer, 1 of them with a balance"),
        QStringLiteral("\u2022 1 supplier, 1 of them with a balance"),
        QStringLiteral("\u2022 1 gold record (purchases, sales, payments and expenses)"),
        QStringLiteral("\u2022 capital of GHS 20000.00"),
        QStringLiteral("Your open shift is closed without a drawer count.")}) {
    EXPECT_TRUE(questionText->text().contains(part)) << part.toStdString();
  }
  EXPECT_EQ(question->importButton()->text(), QStringLiteral("Import and replace"));
  for (const QSize size : {QSize(800, 600), QSize(1366, 768)}) {
    window->resize(size);
    for (int round = 0; round < 4; ++round) settle();
    // The question was sized for the window as it was. It is fitted again after each resize, or
    // the checks would measure the size it had before.
    question->adjustSize();
    settle();
    const QString name = QStringLiteral("settings_replace_shop_question_%1x%2.png")
                             .arg(size.width())
                             .arg(size.height());
    SCOPED_TRACE(name.toStdString());
    // Whole and readable inside the window, its buttons in reach.
    EXPECT_LE(question->width(), size.width());
    EXPECT_LE(question->height(), size.height());
    EXPECT_FALSE(questionText->isElided());
    // Text can be cut off below without being shortened with dots, so the label must also be at
    // least as tall as its words need at its present width.
    EXPECT_GE(questionText->height(), questionText->heightForWidth(questionText->width()));
    for (QPushButton* button : {question->cancelButton(), question->importButton()}) {
      EXPECT_TRUE(button->isVisible());
      // The button's corner is translated into the dialog's coordinates, because its own position
      // is relative to whatever widget holds it.
      EXPECT_TRUE(
          question->rect().contains(QRect(button->mapTo(question, QPoint(0, 0)), button->size())));
    }
    testing::saveShotWithDialog(window.get(), question, name);
  }
  window->resize(1024, 700);
  settle();

  // Cancel changes nothing.
  const QString status = controller().statusMessage();
  QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(controller().statusMessage(), status);
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
  // The customer and the name stand for the shop's data as a whole, and the import path for the
  // operation: all three must be as they were before the question.
  EXPECT_EQ(controller().goldCustomerMasters().size(), 1u);
  EXPECT_EQ(controller().lastSetupPackImportPath(), std::nullopt);

  // A longer question (more to name, a deeper backup folder) scrolls inside
  // the card, and its buttons stay in the window.
  {
    // Kept in a block so that this extra dialog is gone before the real question is opened again;
    // both are children of the window and are looked up by type.
    window->resize(800, 600);
    settle();
    const QString asked = controller().setupPackImportQuestion(otherFile).text;
    // Three copies of the text are used, so the length grows with the real question and stays too
    // long for 600 px if the wording changes.
    ReplaceShopDataDialog longer(QStringList(3, asked).join(QStringLiteral("\n\n")),
                                 QStringLiteral("Import and replace"), window.get());
    longer.show();
    for (int round = 0; round < 4; ++round) settle();
    EXPECT_LE(longer.height(), 600);
    auto* body = longer.findChild<QScrollArea*>();
    ASSERT_NE(body, nullptr);
    // Shows that the text really overflows. Without it, a dialog that happened to fit would pass
    // and the scrolling would go untested.
    EXPECT_GT(body->verticalScrollBar()->maximum(), 0);
    for (QPushButton* button : {longer.cancelButton(), longer.importButton()}) {
      EXPECT_TRUE(
          longer.rect().contains(QRect(button->mapTo(&longer, QPoint(0, 0)), button->size())));
    }
    testing::saveShotWithDialog(window.get(), &longer,
                                QStringLiteral("settings_replace_shop_long_question_800x600.png"));
    longer.reject();
    window->resize(1024, 700);
    settle();
  }

  // Confirmed: the computer joins, and the message names the copy that
  // keeps the shop it left.
  // The outcome stays on screen until read: it names the backup.
  question = openQuestion();
  ASSERT_NE(question, nullptr);
  QTest::mouseClick(question->importButton(), Qt::LeftButton);
  waitUntilIdle();
  settle();
  EXPECT_EQ(controller().storeProfile().name, QStringLiteral("Kofi Gold"));
  // The customers of the shop that was left are no longer listed, since the computer now shows the
  // new shop, which has none.
  EXPECT_TRUE(controller().goldCustomerMasters().empty());
  // Guarded: the dialog deletes itself once closed.
  QPointer<ShopReplacedDialog> outcome;
  // The outcome opens after the import has ended, so an idle controller is not enough; the loop
  // waits until the dialog is on screen.
  processEventsUntil([&] {
    outcome = window->findChild<ShopReplacedDialog*>();
    return outcome != nullptr && outcome->isVisible();
  });
  ASSERT_FALSE(outcome.isNull());
  EXPECT_EQ(outcome->text(), controller().statusMessage());
  EXPECT_TRUE(outcome->text().startsWith(
      QStringLiteral("Device linked. Sync will start when cloud setup is available. This "
                     "computer's shop \"") +
      kStoreName + QStringLiteral("\" was backed up first to ") +
      controller().documentsBackupDirectory()))
      << outcome->text().toStdString();
  EXPECT_TRUE(outcome->text().endsWith(QStringLiteral("; restore that copy to get it back.")));
  for (const QSize size : {QSize(800, 600), QSize(1366, 768)}) {
    window->resize(size);
    for (int round = 0; round < 4; ++round) settle();
    EXPECT_LE(outcome->height(), size.height());
    testing::saveShotWithDialog(window.get(), outcome,
                                QStringLiteral("settings_replaced_shop_backed_up_%1x%2.png")
                                    .arg(size.width())
                                    .arg(size.height()));
  }
  window->resize(1024, 700);
  settle();
  // Enter closes it; "Restore from backup…" brings the shop left behind
  // back from that very copy, asked as from Backup & sync, and the computer
  // opens at the PIN sign-in.
  EXPECT_TRUE(outcome->okButton()->isDefault());
  ASSERT_NE(outcome->restoreButton(), nullptr);
  ASSERT_TRUE(controller().backupBeforeLastJoin().has_value());
  // Copied out now, because the restore that follows replaces the controller's state and the
  // dialog holding the path closes itself.
  const QString leftBehind = *controller().backupBeforeLastJoin();
  EXPECT_TRUE(outcome->text().contains(leftBehind));
  EXPECT_EQ(outcome->restoreButton()->toolTip(), leftBehind);
  EXPECT_EQ(outcome->restoreButton()->text(), QStringLiteral("Restore from backup\u2026"));
  // No file answer is queued for this click: the button goes to the copy it names, without a file
  // prompt.
  QTest::mouseClick(outcome->restoreButton(), Qt::LeftButton);
  settle();
  EXPECT_TRUE(outcome.isNull() || !outcome->isVisible());
  BackupRestoreDialog* restoreQuestion = nullptr;
  processEventsUntil([&] {
    restoreQuestion = window->findChild<BackupRestoreDialog*>();
    return restoreQuestion != nullptr && restoreQuestion->isVisible();
  });
  ASSERT_NE(restoreQuestion, nullptr) << bar()->text().toStdString();
  EXPECT_TRUE(restoreQuestion->text().contains(kStoreName))
      << restoreQuestion->text().toStdString();
  testing::saveShotWithDialog(window.get(), restoreQuestion,
                              QStringLiteral("settings_restore_left_shop_question_1024x700.png"));
  // The owner's account stayed active through the import, the one the question called "except
  // yours", so her PIN is still the one that confirms a restore.
  QTest::keyClicks(restoreQuestion->pinField(), kOwnerPin);
  QTest::mouseClick(restoreQuestion->restoreButton(), Qt::LeftButton);
  processEventsUntil([&] { return qobject_cast<LoginScreen*>(page->currentScreen()) != nullptr; });
  auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
  ASSERT_NE(login, nullptr) << controller().statusMessage().toStdString();
  for (const QChar c : kOwnerPin) login->handleKeypad(QString(c));
  login->fireAutoSubmit();
  settle();
  ASSERT_NE(page->shell(), nullptr) << controller().statusMessage().toStdString();
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
  // The name alone could come back with an empty shop. The customer and the sale recorded before
  // the import show that the records returned as well.
  ASSERT_EQ(controller().goldCustomerMasters().size(), 1u);
  EXPECT_EQ(controller().goldCustomerMasters().front().customer.displayName(),
            QStringLiteral("Yaa Asantewaa"));
  EXPECT_EQ(controller().sales().size(), 1u);
}

// A joined counter: Settings says, on the "Shop is not fully set up" notice
// and over the shop profile, which of the shop's contact details and which
// of its settings are still to be set here, until they are saved. Its own
// shop's link file is asked as a link again, which changes nothing else.
TEST_F(SettingsPageTest, AJoinedCounterIsToldWhatIsStillToSetAndItsOwnFileOnlyLinksItAgain) {
  const QString kofiFile = otherShopLinkFile();
  SetupDashboard* board = openSettingsOnJoinedCounter(kofiFile);
  ASSERT_NE(board, nullptr);

  // Joining brings the shop's name and identity but not its contact details or its tax and payment
  // settings. The notice therefore has two parts, each with the place where the gap is closed.
  EXPECT_FALSE(board->demoBanner()->isHidden());
  EXPECT_EQ(board->demoBanner()->options().title, QStringLiteral("Shop is not fully set up"));
  EXPECT_EQ(board->demoBanner()->options().message,
            QStringLiteral("The shop's contact details are still to be filled in: use Edit "
                           "shop on the Shop profile tab.\n"
                           "This computer still has the default tax (0 %) and payment methods "
                           "(Cash, Mobile money, Card/POS), not the shop's: set them under App "
                           "defaults, Discounts & tax and Payments."));
  EXPECT_EQ(board->profileBanner()->options().title, QStringLiteral("Contact details to fill in"));
  EXPECT_EQ(board->profileBanner()->options().message,
            QStringLiteral("Phone, address, tax number and mobile money number of the shop are "
                           "still to be filled in: use Edit shop. Receipts show only what is "
                           "filled in, and gold payments offer MoMo once the mobile money number "
                           "is set."));
  EXPECT_EQ(board->profileBanner()->options().tone, StatusTone::warning);
  CompactSettingsPanel* profile = board->panel(QStringLiteral("Shop receipt profile"));
  EXPECT_EQ(value(profile, QStringLiteral("Shop")), QStringLiteral("Kofi Gold"));
  for (const char* label : {"Phone", "Email", "Tax no.", "MoMo", "Receipt footer"}) {
    EXPECT_EQ(value(profile, QString::fromLatin1(label)), QStringLiteral("-")) << label;
  }
  shots(QStringLiteral("settings_joined_counter_to_set"));

  // The tax and the shop's phone saved here: the notice names the payment
  // methods alone, and the profile's banner is the usual one.
  controller().updateDiscountTaxSettings(0, 20);
  ASSERT_TRUE(waitForTask(controller().saveStoreProfile(
      {.name = QStringLiteral("Kofi Gold"), .phone = QStringLiteral("0244 000 222")})));
  waitUntilIdle();
  // The phone alone is enough to end the request for contact details, although address, tax number
  // and mobile money number are still empty. The same save takes the first line out of the notice.
  EXPECT_EQ(board->profileBanner()->options().title, QStringLiteral("Business profile"));
  EXPECT_EQ(value(profile, QStringLiteral("Phone")), QStringLiteral("0244 000 222"));
  // The tax was saved as 20 above, so it is no longer named, while the payment methods remain.
  // Each gap is closed by itself.
  EXPECT_EQ(board->demoBanner()->options().message,
            QStringLiteral("This computer still has the default payment methods (Cash, Mobile "
                           "money, Card/POS), not the shop's: set them under App defaults, "
                           "Payments."));

  // Its own shop's link file again: asked as a link again, which changes
  // nothing else.
  board->showTab(SetupDashboard::Tab::storeDevice);
  settle();
  // Profile, label and shift are copied by value before the import, since references into the
  // controller would change along with it and the comparison would always hold.
  const StoreProfile store = controller().storeProfile();
  const QString label = controller().terminalProfile().deviceLabel;
  // Dereferenced without a check: the counter's keeper has just signed in and has a shift open.
  // Its id is compared later, so a shift closed and reopened by the import would be noticed.
  const SessionRecord shift = *controller().activeSession();
  testing::ScriptedFilePrompts prompts;
  prompts.answerOpen(kofiFile);
  QTest::mouseClick(board->importLinkButton(), Qt::LeftButton);
  settle();
  auto* question = window->findChild<ReplaceShopDataDialog*>();
  ASSERT_NE(question, nullptr);
  auto* questionText = question->findChild<ElidedLabel*>(QStringLiteral("replaceShopDataText"));
  ASSERT_NE(questionText, nullptr);
  EXPECT_EQ(questionText->text(),
            QStringLiteral("This link file is for the shop \"Kofi Gold\", which this computer "
                           "already belongs to. Importing it links this computer to the shop "
                           "again; nothing else changes: its staff, shifts, records and settings "
                           "stay as they are."));
  EXPECT_EQ(question->importButton()->text(), QStringLiteral("Link again"));
  for (const QSize size : {QSize(800, 600), QSize(1366, 768)}) {
    window->resize(size);
    for (int round = 0; round < 4; ++round) settle();
    testing::saveShotWithDialog(window.get(), question,
                                QStringLiteral("settings_link_again_question_%1x%2.png")
                                    .arg(size.width())
                                    .arg(size.height()));
  }
  window->resize(1024, 700);
  settle();
  // While the question is open, another shop's file takes the file's
  // place (a shared folder): "Link again" still only links the counter
  // again, with the file the question read.
  const QString esiFile = linkFileLike(kofiFile, QStringLiteral("esi.json"),
                                       QStringLiteral("Esi Gold"), QStringLiteral("_esi"));
  // QFile::copy() does not overwrite an existing file, so the old one has to be removed first.
  // From here on, the path the question was opened with leads to another shop's file.
  ASSERT_TRUE(QFile::remove(kofiFile));
  ASSERT_TRUE(QFile::copy(esiFile, kofiFile));
  QTest::mouseClick(question->importButton(), Qt::LeftButton);
  waitUntilIdle();
  settle();
  EXPECT_EQ(bar()->text(),
            QStringLiteral("Device linked. Sync will start when cloud setup is available."));
  // If the file were read again on confirming, the shop would now be Esi Gold. The unchanged
  // profile shows that the content read for the question was used.
  EXPECT_TRUE(controller().storeProfile() == store);
  EXPECT_EQ(controller().terminalProfile().deviceLabel, label);
  ASSERT_TRUE(controller().activeSession().has_value());
  EXPECT_EQ(controller().activeSession()->id, shift.id);
  // The 20 saved on this counter survives. A fresh join would have left it at the default, so this
  // tells linking again from joining again.
  EXPECT_EQ(controller().systemSettings().defaultTaxRate, 20);
  EXPECT_EQ(window->findChild<ShopReplacedDialog*>(), nullptr);
  controller().logout();
  EXPECT_TRUE(controller().authenticateByPin(QStringLiteral("5820")));
}

// A link file's shop name is quoted whole on one line of the question; a
// name the shop's profile could not hold (over 120 characters, or with a
// line break in it), or a file that is no JSON, is refused in the system's
// words before anything is asked.
TEST_F(SettingsPageTest, TheQuestionQuotesTheFilesShopNameOnOneLineAndRefusesABrokenOne) {
  const QString kofiFile = otherShopLinkFile();
  const QString longName = QStringLiteral(
      "Kofi Boateng Gold, Diamond and Jewellery Traders of Kejetia Market, Adum, Kumasi, "
      "Ashanti Region Ltd");
  // The name must stay within the limit for the test to mean anything: it has to be long enough to
  // wrap in the dialog and still be accepted.
  ASSERT_LE(longName.size(), 120);
  const QString longFile = linkFileLike(kofiFile, QStringLiteral("long.json"), longName);
  // The part after the line break looks like one of the question's own lines. If it were let
  // through, the question would seem to say that the shop has no sales.
  const QString brokenFile = linkFileLike(kofiFile, QStringLiteral("broken.json"),
                                          QStringLiteral("Kofi Gold\n\u2022 0 sales"));
  // 121 characters is one more than the limit, the smallest length that must be refused.
  const QString tooLongFile =
      linkFileLike(kofiFile, QStringLiteral("too-long.json"), QString(121, u'K'));
  const QString notJson =
      dir.writeFile(QStringLiteral("not-json.json"), "{\n  \"shopName\": <b>Kofi</b>\n}");
  SettingsPage* settings = openSettings();
  ASSERT_NE(settings, nullptr);
  SetupDashboard* board = settings->dashboard();
  board->showTab(SetupDashboard::Tab::storeDevice);
  settle();
  testing::ScriptedFilePrompts prompts;

  forEachCase<std::pair<QString, QString>>(
      {{brokenFile, QStringLiteral("Import setup file failed: Setup file has a line break or an "
                                   "invisible control character in its shop name.")},
       {tooLongFile, QStringLiteral("Import setup file failed: Setup file has a shop name longer "
                                    "than 120 characters.")},
       {notJson, QStringLiteral("Import setup file failed: This file is not a shop link file (not "
                                "valid JSON at line 2).")}},
      [&](const std::pair<QString, QString>& c) {
        prompts.answerOpen(c.first);
        QTest::mouseClick(board->importLinkButton(), Qt::LeftButton);
        waitUntilIdle();
        // The fixture's openQuestion() only looks for a visible dialog and presses nothing, so it
        // can be used to show that none was opened.
        EXPECT_EQ(openQuestion(), nullptr);
        EXPECT_EQ(bar()->text(), c.second);
        EXPECT_EQ(controller().storeProfile().name, kStoreName);
      });
  shots(QStringLiteral("settings_link_file_name_refused"));

  bar()->dismiss();
  prompts.answerOpen(longFile);
  QTest::mouseClick(board->importLinkButton(), Qt::LeftButton);
  settle();
  ReplaceShopDataDialog* question = openQuestion();
  ASSERT_NE(question, nullptr);
  auto* text = question->findChild<ElidedLabel*>(QStringLiteral("replaceShopDataText"));
  ASSERT_NE(text, nullptr);
  // Takes the text up to its first line break. Finding the whole name in it shows that it was
  // neither shortened nor split over two lines of the text.
  const QString firstParagraph = text->text().section(QLatin1Char('\n'), 0, 0);
  EXPECT_TRUE(firstParagraph.contains(QStringLiteral("another shop, \"") + longName +
                                      QStringLiteral("\": importing it")))
      << text->text().toStdString();
  for (const QSize size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
    window->resize(size);
    for (int round = 0; round < 4; ++round) settle();
    // The long name wraps differently at each width, so the dialog is fitted again before its
    // height is compared with the window's.
    question->adjustSize();
    settle();
    SCOPED_TRACE(size.width());
    EXPECT_LE(question->height(), size.height());
    EXPECT_FALSE(text->isElided());
    for (QPushButton* button : {question->cancelButton(), question->importButton()}) {
      EXPECT_TRUE(
          question->rect().contains(QRect(button->mapTo(question, QPoint(0, 0)), button->size())));
    }
    testing::saveShotWithDialog(window.get(), question,
                                QStringLiteral("settings_long_shop_name_question_%1x%2.png")
                                    .arg(size.width())
                                    .arg(size.height()));
  }
  QTest::mouseClick(question->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
}

// A joined counter whose tax and payment methods, the defaults, are the
// shop's as they stand: a save of the Payments settings that changes
// nothing counts as setting them, and "Keep these" on the notice keeps
// what it names, without changing any method, so the notice is left with
// the contact details alone.
TEST_F(SettingsPageTest, AJoinedCounterKeepsTheDefaultsItHasAsTheShopsWithoutChangingThem) {
  const QString kofiFile = otherShopLinkFile();
  SetupDashboard* board = openSettingsOnJoinedCounter(kofiFile);
  ASSERT_NE(board, nullptr);
  QPushButton* keep = board->keepDefaultsButton();
  const QString contactDetails = QStringLiteral(
      "The shop's contact details are still to be filled in: use Edit shop on the Shop profile "
      "tab.");
  EXPECT_EQ(board->demoBanner()->options().message,
            contactDetails +
                QStringLiteral("\nThis computer still has the default tax (0 %) and payment "
                               "methods (Cash, Mobile money, Card/POS), not the shop's: set them "
                               "under App defaults, Discounts & tax and Payments."));
  ASSERT_TRUE(keep->isVisible());
  EXPECT_TRUE(keep->isEnabled());
  EXPECT_EQ(keep->text(), QStringLiteral("Keep these"));
  shots(QStringLiteral("settings_joined_counter_keep_defaults"));

  // The Payments settings saved as they stand: the label kept as it is.
  const SystemSettings before = controller().systemSettings();
  QTabBar* tabs = board->tabBar();
  // A tab bar is one widget for all its tabs, so the click is aimed at the middle of the wanted
  // tab. Without a position it would land in the middle of the bar, on whichever tab is there.
  QTest::mouseClick(tabs, Qt::LeftButton, {},
                    tabs->tabRect(static_cast<int>(SetupDashboard::Tab::appDefaults)).center());
  settle();
  SystemSettingsCard* card = board->settingsCard();
  // The settings card has tabs of its own inside the dashboard's tab, so two bars have to be
  // worked one after the other, the outer one first.
  QTabBar* cardTabs = card->tabBar();
  QTest::mouseClick(
      cardTabs, Qt::LeftButton, {},
      cardTabs->tabRect(static_cast<int>(SystemSettingsCard::Tab::payments)).center());
  settle();
  auto* saveLabel = card->findChild<QPushButton*>(QStringLiteral("settingsSaveLabel"));
  ASSERT_NE(saveLabel, nullptr);
  ASSERT_TRUE(saveLabel->isVisible());
  QTest::mouseClick(saveLabel, Qt::LeftButton);
  settle();
  // Saving the payments page closes its gap even though no value changed, because the act of
  // saving is what counts. The tax, on another page of the card, stays open.
  EXPECT_FALSE(controller().shopSetupGaps().paymentSettings);
  EXPECT_TRUE(controller().shopSetupGaps().taxSettings);
  EXPECT_EQ(board->demoBanner()->options().message,
            contactDetails + QStringLiteral("\nThis computer still has the default tax (0 %), "
                                            "not the shop's: set them under App defaults, "
                                            "Discounts & tax."));
  EXPECT_TRUE(keep->isVisible());

  // "Keep these": what the notice names is kept, nothing changed.
  QTest::mouseClick(keep, Qt::LeftButton);
  settle();
  EXPECT_EQ(bar()->text(),
            QStringLiteral("This computer's tax and payment settings are kept as the shop's."));
  EXPECT_EQ(board->demoBanner()->options().message, contactDetails);
  EXPECT_FALSE(keep->isVisible());
  const VelmorantController::ShopSetupGaps gaps = controller().shopSetupGaps();
  EXPECT_FALSE(gaps.taxSettings);
  EXPECT_FALSE(gaps.paymentSettings);
  const SystemSettings& after = controller().systemSettings();
  // Rate, methods and default method are compared with the copy taken before either save, so
  // neither the plain save nor "Keep these" may have altered them.
  EXPECT_EQ(after.defaultTaxRate, before.defaultTaxRate);
  EXPECT_TRUE(after.enabledPaymentMethods == before.enabledPaymentMethods);
  EXPECT_EQ(after.defaultPaymentMethod, before.defaultPaymentMethod);
  const auto kept = auditEvents(controller(), QStringLiteral("settings.taxAndPayments.kept"));
  ASSERT_EQ(kept.size(), 1u);
  // The audit entry records the values that were kept, not merely that a button was pressed. The
  // comparison is with the encoded text, so the order of the keys matters too.
  EXPECT_EQ(json::encode(detailsOf(kept[0])),
            QStringLiteral(R"({"taxRate":0.0,"enabledPaymentMethods":["cash","mobileMoney",)"
                           R"("card"],"defaultPaymentMethod":"cash"})"));
  shots(QStringLiteral("settings_joined_counter_defaults_kept"));
}

// A manager holds Settings by default, but replacing the shop is the act
// of its admin: the manager who imports another shop's link file is told so
// on the page, and every account, the owner's first, still signs in.
TEST_F(SettingsPageTest, AManagerWhoImportsAnotherShopsLinkFileIsToldWhoMay) {
  const QString otherFile = otherShopLinkFile();
  // Calls the parts of openSignedIn() one by one, because the manager has to be added between
  // setting up the shop and opening the window.
  setUpShop(freshTerminal());
  const QString managerPin = QStringLiteral("5173");
  {
    // A separate controller adds the manager and is disposed and destroyed with this block, before
    // the window opens the same data. The owner signs in for it, as the one who may add staff
    // here.
    auto shop = start(freshTerminal());
    ASSERT_TRUE(shop->authenticateByPin(kOwnerPin));
    ASSERT_TRUE(waitForTask(shop->saveStaffMember({.username = QStringLiteral("abena"),
                                                   .displayName = QStringLiteral("Abena Owusu"),
                                                   .role = UserRole::manager,
                                                   .pin = managerPin})))
        << shop->statusMessage().toStdString();
    shop->dispose();
  }
  openWindow(freshTerminal(), true, [this](AppUpdaterOptions& o) {
    o.temporaryDirectory = dir.filePath(QStringLiteral("tmp"));
  });
  ASSERT_NO_FATAL_FAILURE(signInAtTheLogin(managerPin));
  waitUntilIdle();
  ASSERT_EQ(controller().currentUser()->role, UserRole::manager);
  auto* settings = openPage<SettingsPage>(VelmorantShellRoute::setup);
  ASSERT_NE(settings, nullptr);
  SetupDashboard* board = settings->dashboard();
  board->showTab(SetupDashboard::Tab::storeDevice);
  settle();
  testing::ScriptedFilePrompts prompts;

  prompts.answerOpen(otherFile);
  QTest::mouseClick(board->importLinkButton(), Qt::LeftButton);
  settle();
  // The manager is shown the question like the owner, with a closing paragraph that says who can
  // do it. The refusal itself comes only after the button is pressed.
  auto* question = window->findChild<ReplaceShopDataDialog*>();
  ASSERT_NE(question, nullptr);
  auto* questionText = question->findChild<ElidedLabel*>(QStringLiteral("replaceShopDataText"));
  ASSERT_NE(questionText, nullptr);
  EXPECT_TRUE(questionText->text().endsWith(
      QStringLiteral("\n\nOnly ") + kOwnerName +
      QStringLiteral(", who set up the shop, can do this: ask them to sign in and import the "
                     "file.")))
      << questionText->text().toStdString();
  // The button works for the manager too, so this checks that the controller refuses the import
  // itself and does not rely on the dialog to prevent it.
  QTest::mouseClick(question->importButton(), Qt::LeftButton);
  waitUntilIdle();
  settle();
  EXPECT_EQ(bar()->text(), QStringLiteral("Import setup file failed: Only ") + kOwnerName +
                               QStringLiteral(", who set up the shop \"") + kStoreName +
                               QStringLiteral("\", can replace it on this computer. Ask them to "
                                              "sign in and import the link file."));
  shot(QStringLiteral("settings_manager_link_file_refused_1024x700.png"));
  EXPECT_EQ(controller().storeProfile().name, kStoreName);
  EXPECT_EQ(controller().currentUser()->role, UserRole::manager);
  // A sign-out comes before each PIN, so each attempt stands by itself. An import that went
  // through would have switched off accounts, and their PINs would fail here.
  for (const QString& pin : {kOwnerPin, kCashierPin, managerPin}) {
    controller().logout();
    EXPECT_TRUE(controller().authenticateByPin(pin)) << pin.toStdString();
  }
  EXPECT_FALSE(controller().needsOwnerOnboarding());
}

// ---- Settings layout components -----------------------------------------------------

TEST(SettingsLayoutTest, PanelsAndRowsSwitchAtTheirWidths) {
  {
    QWidget host;
    // Made without a parent, because the panel takes the button into its own header.
    auto* action = new QPushButton(QStringLiteral("Edit shop"));
    auto* panel = new CompactSettingsPanel(QStringLiteral("Shop receipt profile"), action,
                                           QStringLiteral("Support details"), &host);
    panel->setRows({{QStringLiteral("Shop"), QStringLiteral("Ama"), StatusTone::success}});
    EXPECT_EQ(panel->dividerCount(), 0);
    EXPECT_TRUE(panel->detailsToggle()->parentWidget()->isHidden()) << "no details, no section";
    // Three hundred letters cannot fit in a panel 700 px wide, so the value must be shortened.
    // Passing details as well makes the section appear that was hidden a moment ago.
    panel->setRows({{QStringLiteral("Shop"), QString(300, QLatin1Char('x')), StatusTone::success}},
                   {{QStringLiteral("Computer"), QStringLiteral("Front"), StatusTone::info}});
    host.resize(700, 300);
    panel->resize(700, 300);
    host.show();
    settle();
    EXPECT_FALSE(panel->detailsToggle()->parentWidget()->isHidden());
    EXPECT_FALSE(panel->detailsOpen());
    CompactSettingRow* row = panel->rows()[0];
    EXPECT_EQ(row->labelText()->width(), CompactSettingRow::kLabelWidth);
    EXPECT_TRUE(row->valueText()->isElided());
    // The header is narrower than the panel by this amount. Adding it to the width under test
    // gives the header exactly 519 or 520 px.
    const int inset = panel->width() - panel->header()->width();
    forEachCase<std::pair<int, bool>>({{519, false}, {520, true}},
                                      [&](const std::pair<int, bool>& c) {
                                        panel->resize(c.first + inset, 300);
                                        settle();
                                        ASSERT_EQ(panel->header()->width(), c.first);
                                        EXPECT_EQ(panel->header()->isWide(), c.second);
                                      });
  }
  // Field rows at 640 and dialog pairs at 500.
  struct Case {
    int width;
    int fields;
    bool wide;
  };
  forEachCase<Case>(
      {{639, 3, false}, {640, 3, true}, {499, 2, false}, {500, 2, true}}, [](const Case& c) {
        QList<QWidget*> fields;
        // Fresh fields are made for each case, since the box takes them over and is deleted with
        // them at the end. Three fields make a row, two make a dialog pair.
        for (int i = 0; i < c.fields; ++i) fields << new QLineEdit;
        BreakpointBox* box = c.fields == 3 ? makeSettingsFieldRow(fields)
                                           : makeDialogFieldPair(fields[0], fields[1]);
        box->show();
        box->resize(c.width, 120);
        settle();
        EXPECT_EQ(box->isWide(), c.wide);
        if (c.wide) {
          // The fields share what is left after gaps of 8 px: three in 640 px get (640 - 16) / 3 =
          // 208 each, and two in 500 px get (500 - 8) / 2 = 246.
          EXPECT_EQ(fields[0]->width(), (c.width - 8 * (c.fields - 1)) / c.fields);
          EXPECT_EQ(fields[0]->y(), fields[1]->y());
        } else {
          EXPECT_EQ(fields[0]->width(), c.width);
          EXPECT_LT(fields[0]->y(), fields[1]->y());
        }
        // The box has no parent and would otherwise stay alive after the case. Qt deletes its
        // child widgets with it, the fields included.
        delete box;
      });
  // With 600 as the first number the second makes no difference: both 900 and 500 give 300. With
  // 900 it does, from 720 on: 720 gives 430 and 719 gives 380.
  forEachCase<std::tuple<int, int, int>>(
      {{600, 900, 300}, {600, 500, 300}, {900, 720, 430}, {900, 719, 380}},
      [](const std::tuple<int, int, int>& c) {
        EXPECT_EQ(settingsTabWorkspaceHeight(std::get<0>(c), std::get<1>(c)), std::get<2>(c));
      });
}

// ---- Desktop version panel ----------------------------------------------------------

class VersionPanelTest : public ::testing::Test {
 protected:
  // Each location points into the test's temporary folder, so an updater built from this does not
  // touch the folders of the person running the test. `mode` decides the name on the badge and
  // whether updates are manual.
  AppConfig config(const QString& mode) const {
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("VELMORANT_ENV"), mode);
    environment.insert(QStringLiteral("VELMORANT_DATA_DIR"), dir.filePath(QStringLiteral("data")));
    return AppConfig::fromEnvironment(environment, {.windows = false,
                                                    .userDataLocation = dir.path(),
                                                    .documentsLocation = dir.path(),
                                                    .workingDirectory = dir.path()});
  }

  // Points an updater at the local feed: its address, its host as the permitted one, and a TLS
  // configuration that trusts its certificate. Without the last, the encrypted connection to the
  // test feed would not be accepted.
  std::unique_ptr<AppUpdaterService> makeUpdater(const QString& mode) {
    AppUpdaterOptions options;
    options.manifestUrl = feed.manifestUrl(QStringLiteral("stable"));
    options.updateHosts = {testing::TestReleaseFeed::host(), testing::TestReleaseFeed::host()};
    options.tlsConfiguration = testing::TestReleaseFeed::trustingClientConfiguration();
    // The counter gives each updater a folder of its own, so the second one in a test does not
    // meet the package the first has staged.
    options.temporaryDirectory = dir.makeDir(QStringLiteral("tmp_") + QString::number(++m_made));
    // The tests start each check themselves; the automatic first one would
    // come at a moment that depends on the machine's speed.
    options.firstCheckDelay = std::chrono::hours(1);
    return std::make_unique<AppUpdaterService>(config(mode), options, runner, programExit);
  }

  // The package is set before the manifest is built, because the manifest is made for it by name.
  // `size` is in bytes, all the same letter, as the content does not matter.
  void publish(const QString& version, qsizetype size) {
    const QString name = QStringLiteral("Velmorant_Setup_") + version + QStringLiteral(".exe");
    feed.setPackage(QStringLiteral("stable"), name, QByteArray(size, 'v'));
    feed.setManifest(QStringLiteral("stable"),
                     feed.validManifest(QStringLiteral("stable"), version, name));
  }

  // The fixture's members outlive the local variables of a test, so the feed, the runner and the
  // exit hook last as long as the updaters that were given them.
  testing::TempDataDir dir;
  testing::TestReleaseFeed feed;
  testing::RecordingProcessRunner runner;
  testing::RecordingProgramExit programExit;
  int m_made = 0;
};

TEST_F(VersionPanelTest, TheStatusBadgeFollowsEveryPhaseAndProgressNotification) {
  {
    // A block of its own, so this updater and its panel are gone before the production ones are
    // made. In "dev" no check is started; the badge says so from the beginning.
    const auto manual = makeUpdater(QStringLiteral("dev"));
    DesktopVersionUpdatePanel panel(*manual);
    EXPECT_EQ(panel.badges()[2]->label(), QStringLiteral("Manual updates for LOCAL DEV"));
    EXPECT_EQ(panel.badges()[2]->tone(), StatusTone::neutral);
  }
  const auto updater = makeUpdater(QStringLiteral("production"));
  QWidget host;
  auto* panel = new DesktopVersionUpdatePanel(*updater, &host);
  host.resize(700, 300);
  panel->resize(host.size());
  host.show();
  // Asks for the badges anew on each call, so the test also holds if the panel replaces them when
  // the phase changes.
  const auto status = [&] { return panel->badges()[2]; };
  EXPECT_EQ(panel->badges()[0]->label(), QStringLiteral("Version 0.0.1"));
  EXPECT_EQ(panel->badges()[1]->label(), QStringLiteral("PRODUCTION"));
  EXPECT_EQ(status()->label(), QStringLiteral("No update pending"));
  EXPECT_EQ(status()->tone(), StatusTone::neutral);
  EXPECT_EQ(panel->backupLine(), nullptr);

  // 600 * 1024 is 614400 bytes, large enough to arrive in more than one piece, so the download
  // reports progress between its start and its end.
  publish(QStringLiteral("0.0.2"), 600 * 1024);
  QCoro::waitFor(updater->checkForUpdate());
  EXPECT_EQ(status()->label(), QStringLiteral("Update 0.0.2 available"));
  EXPECT_EQ(status()->tone(), StatusTone::info);
  EXPECT_EQ(panel->stagedBanner(), nullptr);

  QStringList shown;
  QList<StatusTone> tones;
  // Qt calls the receivers of a signal in the order they were connected. The panel was built
  // earlier and has already brought its badge up to date when this reads it.
  QObject::connect(updater.get(), &AppUpdaterService::changed, panel, [&] {
    if (updater->phase() != UpdaterPhase::downloading) return;
    shown << status()->label();
    tones << status()->tone();
  });
  QCoro::waitFor(updater->downloadAndStage());
  // At least the start and the end must have been seen. How many steps lie between them depends on
  // how the data arrives, so no exact number is expected.
  ASSERT_GE(shown.size(), 2);
  EXPECT_EQ(shown.front(), QStringLiteral("Downloading update 0%"));
  EXPECT_TRUE(shown.contains(QStringLiteral("Downloading update 100%")))
      << shown.join(u',').toStdString();
  for (const StatusTone tone : tones) EXPECT_EQ(tone, StatusTone::neutral);
  ASSERT_EQ(updater->phase(), UpdaterPhase::readyToInstall);
  EXPECT_EQ(status()->label(), QStringLiteral("Ready to install after local backup"));
  EXPECT_EQ(status()->tone(), StatusTone::info);
  // The banner was null while the update was only available; it appears once the package has been
  // downloaded and staged.
  ASSERT_NE(panel->stagedBanner(), nullptr);
  EXPECT_EQ(panel->stagedBanner()->options().title, QStringLiteral("Update package staged"));
  EXPECT_TRUE(
      panel->grab().save(testing::screenshotPath(QStringLiteral("version_panel_staged.png"))));

  // A failed check of another terminal warns, without the banner.
  JsonMap broken = feed.validManifest(QStringLiteral("stable"), QStringLiteral("0.0.3"),
                                      QStringLiteral("Velmorant_Setup_0.0.3.exe"));
  broken["notes"] = "Refreshes the sync Token.";
  feed.setManifest(QStringLiteral("stable"), broken);
  // A new updater is needed, because the first already has a package ready to install and would
  // not stand for a terminal whose first check fails.
  const auto second = makeUpdater(QStringLiteral("production"));
  DesktopVersionUpdatePanel failing(*second);
  QCoro::waitFor(second->checkForUpdate());
  ASSERT_EQ(second->phase(), UpdaterPhase::error);
  // The text is taken from the updater itself, so the panel must pass its reason on unchanged;
  // only the warning colour is the panel's own choice.
  EXPECT_EQ(failing.badges()[2]->label(), second->updateStatusLabel());
  EXPECT_EQ(failing.badges()[2]->tone(), StatusTone::warning);
  EXPECT_EQ(failing.stagedBanner(), nullptr);
}

}  // namespace
}  // namespace velmorant
