// The held changes of a restored shop, in the program's window: the
// dashboard's review chip and sync alert and the Backup & sync sync line
// open their review, Escape and "Cancel" leave them held, and "Adopt and
// send", reached by the keyboard, sends each of them once to the test
// backend under this computer's device. The review and Backup & sync are
// looked at in the three window sizes.

#include "changed_backup_fixture.h"
#include "dead_computer_fixture.h"
#include "features/gold/velmorant_modern_command_center.h"
#include "features/protection/backup_sync_protection_panel.h"
#include "features/protection/held_changes_dialog.h"
#include "features/protection/protection_page.h"
#include "shell/login_screen.h"
#include "shell_window_fixture.h"

#include "design_system/components/app_compact_dialog_content.h"
#include "design_system/widgets/message_bar.h"
#include "shell/shell_status_bar.h"
#include "support/network_printer_peers.h"
#include "support/test_backend.h"
#include "support/test_backend_cloud_routes.h"

#include <QApplication>
#include <QPushButton>
#include <QScrollArea>
#include <QHeaderView>
#include <QScrollBar>
#include <QSet>
#include <QStyle>
#include <QTableView>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::appliedUnder;
using testing::processEventsUntil;
using testing::settle;
using testing::shownWhole;
using testing::sizeText;
using testing::TestBackend;
using testing::waitForTask;

// Whether `widget` lies whole inside each of its parents up to `top`: none
// of them cuts it off.
bool wholeInside(const QWidget* widget, const QWidget* top) {
  QRect own(QPoint(0, 0), widget->size());
  for (const QWidget* up = widget; up != top && up->parentWidget() != nullptr;
       up = up->parentWidget()) {
    own.translate(up->pos());
    if (!QRect(QPoint(0, 0), up->parentWidget()->size()).contains(own)) return false;
  }
  return true;
}

// Every row the review's table shows whole is readable whole: each cell's
// text fits its column (a row that stays held is tall enough for its note
// under the record), the columns fit the table, and the table lies whole in
// the dialog.
void expectRowsWhole(HeldChangesDialog* dialog) {
  QTableView* table = dialog->table();
  EXPECT_TRUE(wholeInside(table, dialog));
  EXPECT_TRUE(table->horizontalHeader()->isVisible());
  const QRect view = table->viewport()->rect();
  EXPECT_LE(table->horizontalHeader()->length(), view.width());
  const QFontMetrics metrics(table->font());
  // What the item delegate leaves on each side of a cell's text.
  const int margin =
      2 * (table->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, table) + 1);
  int whole = 0;
  for (int row = 0; row < table->model()->rowCount(); ++row) {
    const QRect rowBox = table->visualRect(table->model()->index(row, 0));
    if (rowBox.top() < 0 || rowBox.bottom() > view.bottom()) continue;
    ++whole;
    for (int column = 0; column < HeldChangesModel::columnTotal; ++column) {
      const QModelIndex index = table->model()->index(row, column);
      const QRect cell = table->visualRect(index);
      const QString text = index.data().toString();
      const QRect needed = metrics.boundingRect(QRect(0, 0, cell.width() - margin, 10000),
                                                Qt::TextWordWrap, text);
      if (text.contains(QLatin1Char('\n'))) {
        EXPECT_LE(needed.height(), cell.height()) << text.toStdString();
      } else {
        EXPECT_LE(metrics.horizontalAdvance(text) + margin, cell.width()) << text.toStdString();
      }
      EXPECT_LE(cell.right(), view.right()) << text.toStdString();
    }
  }
  EXPECT_GE(whole, std::min(3, table->model()->rowCount()));
}

class HeldChangesScreenTest : public testing::ShellWindowTest {
 protected:
  static testing::ControllerEnvironment linkedTerminal() {
    return {{QStringLiteral("VELMORANT_ENV"), QStringLiteral("development")},
            {QStringLiteral("VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING"), QStringLiteral("1")}};
  }

  // Ama's shop on the computer that dies, linked to the cloud, holding the
  // changes it never sent (testing::leaveUnsentChanges). The keys of those
  // changes.
  QSet<QString> backUpADyingComputer() {
    auto dying = start(linkedTerminal(), QStringLiteral("dying"));
    EXPECT_TRUE(waitForTask(dying->completeOwnerOnboarding(amaShopAnswers())))
        << dying->statusMessage().toStdString();
    const testing::DeadComputer dead = testing::leaveUnsentChanges(*dying, backend);
    m_deadCloudDevice = dead.cloudDeviceId;
    m_backup = dead.backup;
    dying->dispose();
    return dead.unsentKeys;
  }

  // This computer restores the copy, then its window opens at the PIN
  // sign-in and the owner signs in.
  void openTheRestoredShop() {
    {
      auto restoring = start(linkedTerminal());
      ASSERT_EQ(restoring->backupRestoreQuestion(m_backup).refusal, std::nullopt);
      ASSERT_TRUE(waitForTask(restoring->restoreAskedBackup()))
          << restoring->statusMessage().toStdString();
      restoring->dispose();
    }
    openWindow(linkedTerminal());
    signInAtTheLogin(kOwnerPin);
    ASSERT_TRUE(controller().currentUser().has_value())
        << controller().statusMessage().toStdString();
    // The start's own sync run links this computer; the held changes stay.
    ASSERT_TRUE(processEventsUntil([&] {
      return controller().terminalProfile().cloudDeviceId.has_value() && !controller().busy() &&
             controller().lastProtectionTimeLabel() != QStringLiteral("Not yet");
    })) << controller().statusMessage().toStdString();
    settle();
  }

  VelmorantModernCommandCenter* dashboard() const {
    return window->findChild<VelmorantModernCommandCenter*>();
  }
  ProtectionPage* protection() const {
    return qobject_cast<ProtectionPage*>(page->pageFrame()->page());
  }
  HeldChangesDialog* openReview() const {
    ProtectionPage* shown = protection();
    if (shown == nullptr) return nullptr;
    HeldChangesDialog* dialog = shown->heldChangesDialog();
    return dialog != nullptr && dialog->isVisible() ? dialog : nullptr;
  }
  // After a click that leads to the review: the route, then the review.
  HeldChangesDialog* reviewAfterClick(QWidget* clicked) {
    QTest::mouseClick(clicked, Qt::LeftButton);
    settle();
    EXPECT_EQ(page->currentScreenKey(), QStringLiteral("protection_page"));
    processEventsUntil([&] { return openReview() != nullptr; });
    return openReview();
  }

  // The review whole in the window, its buttons within reach, its list
  // scrolling rather than pushing them out; and Backup & sync unclipped
  // beside it. Saved in every window size.
  void lookAtEverySize(HeldChangesDialog* dialog) {
    for (const QSize& size : testing::screenSizes()) {
      SCOPED_TRACE(sizeText(size).toStdString());
      window->resize(size);
      for (int round = 0; round < 4; ++round) settle();
      dialog->adjustSize();
      settle();
      EXPECT_LE(dialog->width(), size.width());
      EXPECT_LE(dialog->height(), size.height());
      for (QPushButton* button : {dialog->cancelButton(), dialog->adoptButton()}) {
        EXPECT_TRUE(button->isVisible());
        EXPECT_TRUE(
            dialog->rect().contains(QRect(button->mapTo(dialog, QPoint(0, 0)), button->size())));
      }
      EXPECT_FALSE(dialog->introLabel()->isElided());
      EXPECT_TRUE(wholeInside(dialog->introLabel(), dialog));
      for (QPushButton* button : {dialog->cancelButton(), dialog->adoptButton()}) {
        EXPECT_TRUE(wholeInside(button, dialog)) << button->text().toStdString();
      }
      // Every row on screen whole; the table scrolls its own rows.
      expectRowsWhole(dialog);
      EXPECT_TRUE(wholeInside(dialog->content(), dialog));
      testing::saveShotWithDialog(
          window.get(), dialog,
          QStringLiteral("held_changes_review_%1.png").arg(sizeText(size)));

      // Backup & sync behind it: the held count and its review in reach,
      // the card's title on its line.
      BackupSyncProtectionPanel* panel = protection()->panel();
      for (const ElidedLabel* label : panel->findChildren<ElidedLabel*>()) {
        if (label->text() != QStringLiteral("Backup & sync")) continue;
        EXPECT_GE(label->width(), label->fontMetrics().horizontalAdvance(label->text()));
      }
      QScrollArea* scroll = protection()->scrollArea();
      scroll->ensureWidgetVisible(panel->reviewHeldButton());
      settle();
      EXPECT_TRUE(shownWhole(panel->reviewHeldButton()));
      scroll->ensureWidgetVisible(panel->heldLineButton());
      settle();
      EXPECT_TRUE(shownWhole(panel->heldLineButton()));
      EXPECT_GE(panel->heldLineButton()->width(), panel->heldLineButton()->sizeHint().width());
      EXPECT_EQ(scroll->horizontalScrollBar()->maximum(), 0);
      // Saved with the panel's badges and its held row in sight.
      scroll->ensureWidgetVisible(panel->badges().last(), 50, 260);
      shot(QStringLiteral("held_changes_backup_sync_%1.png").arg(sizeText(size)));
    }
    window->resize(1024, 700);
    settle();
  }

  testing::TestCloudRoutes cloud{backend};
  QString m_backup;
  QString m_deadCloudDevice;
};

TEST_F(HeldChangesScreenTest, TheReviewOpensFromTheDashboardAndAdoptingSendsEachChangeOnce) {
  const QSet<QString> unsent = backUpADyingComputer();
  ASSERT_GE(unsent.size(), 2);
  const auto held = static_cast<std::int64_t>(unsent.size());
  openTheRestoredShop();
  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();

  // The dashboard: the review chip counts the held changes with the failed
  // work, and is a button.
  VelmorantModernCommandCenter* center = dashboard();
  ASSERT_NE(center, nullptr);
  const GoldDashboardFigures figures = center->figures();
  const std::int64_t reviewTotal =
      figures.protection.alertCount() + figures.protection.reviewRequiredCount();
  EXPECT_EQ(figures.protection.reviewRequiredCount(), held);
  EXPECT_EQ(center->statusStrip().last()->label(),
            QStringLiteral("Review ") + QString::number(reviewTotal));
  ASSERT_NE(center->reviewChip(), nullptr);
  EXPECT_EQ(center->reviewChip()->focusPolicy(), Qt::StrongFocus);

  // 1. The chip opens Backup & sync with the review; Escape leaves the
  // changes held.
  HeldChangesDialog* review = reviewAfterClick(center->reviewChip());
  ASSERT_NE(review, nullptr);
  // One row for each thing the shop did (a sale with its two receipts, two
  // customers, the opening capital and the purchase with their side tasks),
  // named as the shop knows it.
  ASSERT_TRUE(processEventsUntil([&] { return review->complete(); }));
  QStringList rows = review->rows();
  EXPECT_EQ(rows.size(), 5) << rows.join(u'\n').toStdString();
  const QStringList shopRows{QStringLiteral("Gold customer | Efua Owusu |"),
                             QStringLiteral("Gold customer | Yaa Asantewaa |"),
                             QStringLiteral("Capital | Opening capital | 20000.00 | 2026-03-01"),
                             QStringLiteral("Gold purchase | R-1, Yaa Asantewaa | 245.00 |"),
                             QStringLiteral("Sale | RCP-")};
  for (const QString& shopRow : shopRows) {
    EXPECT_EQ(rows.filter(shopRow).size(), 1) << shopRow.toStdString();
  }
  int tasks = 0;
  for (std::size_t row = 0; row < review->model()->list().rowCount(); ++row) {
    tasks += review->model()->list().change(row).taskCount;
  }
  EXPECT_EQ(tasks, held);
  EXPECT_EQ(QApplication::focusWidget(), review->cancelButton());
  BackupSyncProtectionPanel* panel = protection()->panel();
  EXPECT_TRUE(testing::badgeLabels(panel).contains(QString::number(held) +
                                                   QStringLiteral(" held for adoption")));
  EXPECT_EQ(panel->heldLineButton()->text(),
            QString::number(held) +
                QStringLiteral(" restored sync task(s) still require manager adoption"));
  lookAtEverySize(review);
  QTest::keyClick(review, Qt::Key_Escape);
  settle();
  EXPECT_EQ(openReview(), nullptr);
  EXPECT_EQ(controller().heldSyncChangeCount(), held);

  // 2. The dashboard's sync alert opens it too; "Cancel" leaves them held.
  page->openRoute(VelmorantShellRoute::dashboard);
  settle();
  center = dashboard();
  ASSERT_NE(center, nullptr);
  QPushButton* syncAlert = nullptr;
  for (QWidget* tile : center->alertTiles()) {
    auto* button = qobject_cast<QPushButton*>(tile);
    if (button != nullptr && button->focusPolicy() == Qt::StrongFocus) syncAlert = button;
  }
  ASSERT_NE(syncAlert, nullptr);
  review = reviewAfterClick(syncAlert);
  ASSERT_NE(review, nullptr);
  // A row clicked and Enter pressed in the list adopts nothing.
  QTableView* list = review->table();
  QTest::mouseClick(list->viewport(), Qt::LeftButton, {},
                    list->visualRect(list->model()->index(0, 1)).center());
  ASSERT_EQ(QApplication::focusWidget(), list);
  QTest::keyClick(list, Qt::Key_Return);
  QTest::keyClick(list, Qt::Key_Enter);
  settle();
  ASSERT_EQ(openReview(), review);
  EXPECT_EQ(controller().heldSyncChangeCount(), held);
  QTest::mouseClick(review->cancelButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(openReview(), nullptr);
  EXPECT_EQ(controller().heldSyncChangeCount(), held);
  EXPECT_EQ(backend.requestsTo(TestBackend::kPushPath).size(), pushesBefore);

  // 3. The sync line on Backup & sync opens it; Tab moves on to "Adopt and
  // send" and Enter adopts.
  panel = protection()->panel();
  protection()->scrollArea()->ensureWidgetVisible(panel->heldLineButton());
  settle();
  const int scrolledTo = protection()->scrollArea()->verticalScrollBar()->value();
  review = reviewAfterClick(panel->heldLineButton());
  ASSERT_NE(review, nullptr);
  QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
  ASSERT_EQ(QApplication::focusWidget(), review->adoptButton());
  QTest::keyClick(review->adoptButton(), Qt::Key_Return);
  ASSERT_TRUE(processEventsUntil([&] {
    return openReview() == nullptr && !controller().busy() && controller().syncTasks().empty();
  })) << controller().statusMessage().toStdString();
  settle();
  // The review's controls go with the last held change: the keyboard stays
  // on the card and the page where it was, not a screen further down on
  // the next control (where Space would switch Auto-sync off).
  EXPECT_EQ(protection()->scrollArea()->verticalScrollBar()->value(), scrolledTo);
  const QWidget* focused = window->focusWidget();
  EXPECT_TRUE(focused != nullptr && (focused == protection()->panel() ||
                                     protection()->panel()->isAncestorOf(focused)))
      << (focused != nullptr ? focused->metaObject()->className() : "no focus");

  // Sent once each, under this computer's cloud device.
  const QString ownCloudDevice = controller().terminalProfile().cloudDeviceId.value_or(QString());
  EXPECT_NE(ownCloudDevice, m_deadCloudDevice);
  QSet<QString> sent;
  const std::vector<testing::BackendRequest> pushes = backend.requestsTo(TestBackend::kPushPath);
  for (std::size_t i = pushesBefore; i < pushes.size(); ++i) {
    const JsonMap body = pushes[i].json();
    EXPECT_EQ(body["deviceId"], ownCloudDevice.toStdString()) << body.dump();
    sent.insert(QString::fromStdString(body["idempotencyKey"].get<std::string>()));
  }
  EXPECT_EQ(sent, unsent);
  EXPECT_EQ(pushes.size() - pushesBefore, unsent.size());
  EXPECT_EQ(controller().heldSyncChangeCount(), 0);
  // The cloud applied each of them once, as new: none was refused and
  // archived as a key it had seen before.
  for (const QString& key : unsent) EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  QSet<QString> synced;
  for (const SyncedSyncTaskRecord& record : controller().syncedTasks()) {
    if (record.idempotencyKey) synced.insert(*record.idempotencyKey);
  }
  EXPECT_EQ(synced.intersect(unsent), unsent);
  for (const ResolvedSyncTaskRecord& record : controller().resolvedSyncTasks()) {
    EXPECT_FALSE(record.idempotencyKey && unsent.contains(*record.idempotencyKey))
        << record.resolutionReason.toStdString();
  }

  // Backup & sync after: nothing held, the review gone from it.
  panel = protection()->panel();
  EXPECT_FALSE(panel->reviewHeldButton()->isVisible());
  EXPECT_FALSE(panel->heldLineButton()->isVisible());
  EXPECT_FALSE(testing::badgeLabels(panel).join(u'|').contains(QStringLiteral("held")));

  // A second sync sends nothing more.
  waitForTask(controller().runPeriodicSyncProtection(true));
  EXPECT_EQ(backend.requestsTo(TestBackend::kPushPath).size(), pushes.size());

  // The dashboard's chip no longer counts them.
  page->openRoute(VelmorantShellRoute::dashboard);
  settle();
  ASSERT_NE(dashboard(), nullptr);
  EXPECT_EQ(dashboard()->figures().protection.reviewRequiredCount(), 0);
}

// Another computer restored the same copy and sent its changes first:
// "Adopt and send" here sends none of them again, and the message says they
// were already in the cloud; the shop reads "Synced".
TEST_F(HeldChangesScreenTest, ChangesAnotherComputerSentFirstAreToldAlreadyInTheCloud) {
  const QSet<QString> unsent = backUpADyingComputer();
  {
    auto first = start(linkedTerminal(), QStringLiteral("first"));
    ASSERT_EQ(first->backupRestoreQuestion(m_backup).refusal, std::nullopt);
    ASSERT_TRUE(waitForTask(first->restoreAskedBackup())) << first->statusMessage().toStdString();
    ASSERT_TRUE(first->authenticateByPin(kOwnerPin)) << first->statusMessage().toStdString();
    ASSERT_TRUE(waitForTask(first->adoptHeldSyncChanges())) << first->statusMessage().toStdString();
    ASSERT_TRUE(first->syncTasks().empty()) << first->statusMessage().toStdString();
    first->dispose();
  }
  const std::size_t applied = backend.sync().appliedMutations().size();
  openTheRestoredShop();
  const std::size_t listed = controller().heldSyncChanges().size();

  auto* protectionPage = openPage<ProtectionPage>(VelmorantShellRoute::syncBackup);
  ASSERT_NE(protectionPage, nullptr);
  BackupSyncProtectionPanel* panel = protection()->panel();
  protection()->scrollArea()->ensureWidgetVisible(panel->heldLineButton());
  settle();
  HeldChangesDialog* review = reviewAfterClick(panel->heldLineButton());
  ASSERT_NE(review, nullptr);
  QTest::mouseClick(review->adoptButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] {
    return openReview() == nullptr && !controller().busy() && controller().syncTasks().empty();
  })) << controller().statusMessage().toStdString();
  settle();

  const QString told = QString::number(listed) + QStringLiteral(" held change(s) adopted. ") +
                       QString::number(unsent.size()) +
                       QStringLiteral(
                           " of their queued changes were already in the cloud, so "
                           "they were not sent again.");
  ASSERT_NE(MessageBar::of(protection()), nullptr);
  EXPECT_EQ(MessageBar::of(protection())->text(), told);
  EXPECT_EQ(backend.sync().appliedMutations().size(), applied);
  for (const QString& key : unsent) EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  EXPECT_EQ(shortSyncLabel(controller().syncOverview()).text, QStringLiteral("Synced"));
  shot(QStringLiteral("held_changes_already_in_the_cloud_1024x700.png"));
}

// A copy changed by whoever held it: its gold purchase's contract-shaped
// change says 245,000 where the purchase and its other change say 245, and
// a change filed as a "staff_user" makes the shop's admin an owner. The
// review shows both rows held, saying why under the record; "Adopt and
// send", clicked, sends everything else once and never these.
TEST_F(HeldChangesScreenTest, ChangesOfAChangedCopyThatSayOtherwiseStayHeldOnTheReview) {
  const QSet<QString> unsent = backUpADyingComputer();
  m_backup = testing::changedBackupCopy(
      m_backup, dir.filePath(QStringLiteral("pendrive")),
      "UPDATE sync_tasks SET payload_json = json_set(payload_json,"
      " '$.transaction.buying_amount', 245000) WHERE entity_type = 'gold_buying_transaction';"
      "CREATE TEMP TABLE changed AS SELECT * FROM sync_tasks WHERE entity_type = 'sale';"
      "UPDATE changed SET id = 'changed-staff', idempotency_key = 'changed-staff',"
      " entity_type = 'staff_user', entity_id = (SELECT user_id FROM scoped_users"
      " WHERE role = 'admin'), payload_json = (SELECT json_object('id', user_id, 'username',"
      " username, 'displayName', display_name, 'role', 'owner', 'pinHash', pin_hash,"
      " 'isActive', json('true')) FROM scoped_users WHERE role = 'admin');"
      "INSERT INTO sync_tasks SELECT * FROM changed;");
  // The keys of the purchase's two changes.
  QSet<QString> purchase;
  {
    SQLite::Database copy(m_backup.toStdString(), SQLite::OPEN_READONLY);
    SQLite::Statement keys(copy,
                           "SELECT idempotency_key FROM sync_tasks WHERE entity_type IN"
                           " ('gold_buying_transactions', 'gold_buying_transaction')");
    while (keys.executeStep()) purchase.insert(QString::fromStdString(keys.getColumn(0)));
  }
  ASSERT_EQ(purchase.size(), 2);
  ASSERT_TRUE(unsent.contains(purchase));
  openTheRestoredShop();
  const std::size_t pushesBefore = backend.requestsTo(TestBackend::kPushPath).size();

  page->openRoute(VelmorantShellRoute::syncBackup);
  settle();
  BackupSyncProtectionPanel* panel = protection()->panel();
  protection()->scrollArea()->ensureWidgetVisible(panel->reviewHeldButton());
  settle();
  HeldChangesDialog* review = reviewAfterClick(panel->reviewHeldButton());
  ASSERT_NE(review, nullptr);
  ASSERT_TRUE(processEventsUntil([&] { return review->complete(); }));
  EXPECT_TRUE(review->introLabel()->text().endsWith(
      QStringLiteral("2 of them stay held, as the list says.")))
      << review->introLabel()->text().toStdString();
  QStringList held;
  for (int row = 0; row < review->model()->rowCount(); ++row) {
    const QModelIndex record = review->model()->index(row, HeldChangesModel::record);
    const QString why = record.data(HeldChangesModel::kStaysHeldRole).toString();
    if (why.isEmpty()) continue;
    const QString kind = review->model()->index(row, HeldChangesModel::kind).data().toString();
    held << kind + QStringLiteral(" | ") + record.data().toString();
    EXPECT_TRUE(record.data().toString().endsWith(QLatin1Char('\n') + why));
  }
  held.sort();
  EXPECT_EQ(held,
            (QStringList{QStringLiteral("Gold purchase | R-1, Yaa Asantewaa\nStays held: one of "
                                        "its queued changes differs from the shop's record: "
                                        "amount 245000.00 (here 245.00)."),
                         QStringLiteral("Staff account | Ama Mensah\nStays held: Ama Mensah's "
                                        "account here differs: role owner (here admin).")}))
      << review->rows().join(u'\n').toStdString();
  expectRowsWhole(review);
  testing::saveShotWithDialog(window.get(), review,
                              QStringLiteral("held_changes_review_disagreeing.png"));

  QTest::mouseClick(review->adoptButton(), Qt::LeftButton);
  ASSERT_TRUE(processEventsUntil([&] {
    return openReview() == nullptr && !controller().busy() && controller().syncTasks().size() == 3u;
  })) << controller().statusMessage().toStdString();
  QSet<QString> sent;
  const std::vector<testing::BackendRequest> pushes = backend.requestsTo(TestBackend::kPushPath);
  for (std::size_t i = pushesBefore; i < pushes.size(); ++i) {
    sent.insert(QString::fromStdString(pushes[i].json()["idempotencyKey"].get<std::string>()));
  }
  EXPECT_EQ(sent, unsent - purchase);
  for (const QString& key : sent) EXPECT_EQ(appliedUnder(backend, key), 1u) << key.toStdString();
  for (const QString& key : purchase + QSet<QString>{QStringLiteral("changed-staff")}) {
    EXPECT_EQ(appliedUnder(backend, key), 0u) << key.toStdString();
  }
  // Still held, and the review still says why.
  EXPECT_EQ(controller().heldSyncChangeCount(), 3);
  EXPECT_TRUE(panel->heldLineButton()->isVisible());
}

// A long review scrolls its table: its buttons stay in reach and the
// dialog inside the window, whatever the window's size; a row that stays
// held shows why under its record.
TEST(HeldChangesReviewDialog, ALongListScrollsAndItsButtonsStayInReach) {
  std::vector<VelmorantController::HeldSyncChange> changes;
  const UtcDateTime madeAt = UtcDateTime::fromUtcFields(2026, 3, 2, 9, 15, 0, 0);
  for (int i = 0; i < 60; ++i) {
    changes.push_back({.taskId = QStringLiteral("task-%1").arg(i),
                       .kind = i % 2 == 0 ? QStringLiteral("Sale")
                                          : QStringLiteral("Gold purchase"),
                       .record = i % 2 == 0 ? QStringLiteral("RCP-20260302-%1").arg(4290000 + i)
                                            : QStringLiteral("R-%1, Yaa Asantewaa").arg(i),
                       .recordId = QStringLiteral("sale-%1").arg(i),
                       .amount = QStringLiteral("%1.00").arg(1200 + i),
                       .date = QStringLiteral("2026-03-02 09:%1")
                                   .arg(i % 60, 2, 10, QLatin1Char('0')),
                       .madeAt = madeAt.addSeconds(i * 60),
                       .taskCount = i % 2 == 0 ? 3 : 2});
  }
  changes[1] = {.taskId = QStringLiteral("task-staff"),
                .kind = QStringLiteral("Staff account"),
                .record = QStringLiteral("Kwame Cashier"),
                .recordId = QStringLiteral("user-kwame"),
                .date = QStringLiteral("2026-03-02 09:16"),
                .madeAt = madeAt,
                .staysHeld = QStringLiteral("Stays held: Kwame Cashier's account here differs: "
                                            "role owner (here cashier), another PIN.")};
  for (const QSize& size : testing::screenSizes()) {
    SCOPED_TRACE(sizeText(size).toStdString());
    QWidget window;
    window.resize(size);
    window.show();
    auto* dialog =
        new HeldChangesDialog(std::make_unique<HeldSyncChangeList>(changes), &window);
    dialog->open();
    for (int round = 0; round < 4; ++round) settle();
    dialog->adjustSize();
    settle();
    EXPECT_EQ(dialog->rows().size(), 60);
    EXPECT_LE(dialog->height(), size.height());
    EXPECT_LE(dialog->width(), size.width());
    EXPECT_GT(dialog->table()->verticalScrollBar()->maximum(), 0);
    for (QPushButton* button : {dialog->cancelButton(), dialog->adoptButton()}) {
      EXPECT_TRUE(button->isVisible());
      EXPECT_TRUE(wholeInside(button, dialog)) << button->text().toStdString();
    }
    EXPECT_FALSE(dialog->introLabel()->isElided());
    EXPECT_TRUE(dialog->introLabel()->text().contains(QStringLiteral("1 of them stay held")))
        << dialog->introLabel()->text().toStdString();
    // The row that stays held says why, whole, under its record.
    const QModelIndex staff = dialog->model()->index(1, HeldChangesModel::record);
    EXPECT_EQ(staff.data().toString(),
              QStringLiteral("Kwame Cashier\n") + *changes[1].staysHeld);
    EXPECT_EQ(staff.data(HeldChangesModel::kStaysHeldRole).toString(), *changes[1].staysHeld);
    expectRowsWhole(dialog);
    testing::saveShotWithDialog(
        &window, dialog, QStringLiteral("held_changes_long_review_%1.png").arg(sizeText(size)));
    // The last row is reached by scrolling.
    dialog->table()->scrollToBottom();
    settle();
    const QRect last = dialog->table()->visualRect(dialog->model()->index(59, 0));
    EXPECT_TRUE(dialog->table()->viewport()->rect().contains(last));
    expectRowsWhole(dialog);
    delete dialog;
  }
}

}  // namespace
}  // namespace velmorant
