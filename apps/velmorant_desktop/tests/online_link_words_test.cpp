// The words of this computer's "Online link": each way the computer stands
// with the cloud shop says what holds, through the controller and on
// Settings, and an address on this computer is never sent a queued change.

#include "changed_backup_fixture.h"
#include "controller_onboarding_fixture.h"
#include "features/common/backup_restore_prompt.h"
#include "features/setup/settings_page.h"
#include "features/setup/store_profile_editor.h"
#include "scripted_file_prompts.h"
#include "shell/first_run_onboarding_screen.h"
#include "shell/login_screen.h"
#include "shell_window_fixture.h"

#include "features/setup/compact_settings_panel.h"
#include "providers/velmorant_controller_state.h"
#include "support/test_backend.h"
#include "support/test_backend_cloud_routes.h"

#include "design_system/widgets/app_text_field.h"

#include <QDir>
#include <QFile>
#include <QPushButton>
#include <QtTest/QTest>

#include <algorithm>
#include <functional>

namespace velmorant {
namespace {

using testing::BackendFault;
using testing::ControllerOnboardingTest;
using testing::settle;
using testing::TestBackend;
using testing::TestCloudRoutes;
using testing::waitForTask;

using OnlineLink = VelmorantController::OnlineLink;

// Adds nothing to the onboarding fixture. The empty class gives these tests a suite name of their
// own, and the set-up helpers stay shared.
class ControllerOnlineLink : public ControllerOnboardingTest {};

TEST_F(ControllerOnlineLink, EachStateOfTheLinkHasItsOwnWords) {
  // The cloud address of a set-up on this computer alone: a cloud answering
  // on 127.0.0.1, the address such a set-up names.
  TestBackend onThisComputer;
  // A second server beside the fixture's own backend, with the same cloud routes. The last case
  // below needs it, because there the address must lead to a cloud on this computer. It is
  // declared before the cases, since a lambda there holds a reference to it.
  TestCloudRoutes localCloud{onThisComputer};
  // The computer is held as a function and not as a ready controller, so a case is built when its
  // turn comes. A fault set on the backend by one case then cannot reach a computer built for
  // another.
  struct Case {
    const char* name;
    std::function<std::unique_ptr<VelmorantController>()> computer;
    OnlineLink link;
    QString words;
  };
  const std::vector<Case> cases{
      {"linked to the cloud and syncing",
       [&] { return onboardedAndLinked(QStringLiteral("linked")); }, OnlineLink::linked,
       QStringLiteral("Device linked")},
      {"linked, its sync token gone",
       [&] {
         // Linked in the ordinary way first, and then the token is taken out of the controller's
         // own state. The expected answer is refreshing and not notLinked: a computer that was
         // linked still counts as such when its token is gone.
         auto computer = onboardedAndLinked(QStringLiteral("refreshing"));
         TerminalProfile& terminal = Access::state(*computer).terminalProfile;
         terminal = terminal.copyWith({.deviceSyncToken = std::nullopt});
         return computer;
       },
       OnlineLink::refreshing, QStringLiteral("Connection setup refreshing")},
      {"its cloud set-up still to run", [&] { return onboardedOffline(QStringLiteral("pending")); },
       OnlineLink::pending, QStringLiteral("Cloud setup pending")},
      {"its cloud set-up failed",
       [&] {
         // The cloud set-up call loses its connection, so the link ends as failed. Onboarding
         // itself must still succeed, as the next check says: a shop can be opened without its
         // cloud.
         backend.setFault(TestCloudRoutes::kProvisionPath, BackendFault::dropConnection().times(5));
         auto computer = start(withProvisioning(), QStringLiteral("failed"));
         EXPECT_TRUE(onboard(*computer)) << computer->statusMessage().toStdString();
         // The fault was set for five calls and may not be used up. What is left of it would break
         // the cloud set-up of a later case on the same backend.
         backend.clearFaults();
         return computer;
       },
       OnlineLink::failed,
       QStringLiteral("Cloud setup failed \u2014 retry when internet is available")},
      {"never set up for the cloud",
       [&] {
         // The environment is empty here, with no provisioning asked for. That is what sets this
         // case apart from the pending and failed ones, where the cloud was wanted but not
         // reached.
         auto computer = start({}, QStringLiteral("offline"));
         EXPECT_TRUE(onboard(*computer)) << computer->statusMessage().toStdString();
         return computer;
       },
       OnlineLink::notLinked, QStringLiteral("Store ready offline")},
      {"a cloud address on this computer",
       [&] {
         // The port is read from the running server, so the address is put together here and
         // cannot be a fixed text.
         const QString address =
             QStringLiteral("http://localhost:%1/api").arg(onThisComputer.port());
         // Provisioning is switched on here as well, so the link is localOnly because of where the
         // address leads and not because the cloud set-up was left out.
         auto computer = start(withProvisioning({{QStringLiteral("VELMORANT_BACKEND"), address}}),
                               QStringLiteral("local"));
         EXPECT_TRUE(onboard(*computer)) << computer->statusMessage().toStdString();
         return computer;
       },
       OnlineLink::localOnly, QStringLiteral("Local only: changes stay on this computer")},
  };
  testing::forEachCase<Case>(cases, [&](const Case& c) {
    SCOPED_TRACE(c.name);
    auto computer = c.computer();
    // The state and its words are checked side by side, so a state found rightly but worded
    // wrongly shows up as a failure of the label alone.
    EXPECT_EQ(computer->onlineLink(), c.link);
    EXPECT_EQ(computer->terminalRegistrationLabel(), c.words);
  });
}

// An address on this computer is a set-up on this computer alone: its cloud
// set-up still calls it, but no sync sends it a queued change.
TEST_F(ControllerOnlineLink, AnAddressOnThisComputerIsNeverSentAQueuedChange) {
  // One server stands for both spellings below. It answers the same cloud routes as a real link
  // would use, so a push that was sent would be seen in its request list.
  TestBackend onThisComputer;
  TestCloudRoutes localCloud{onThisComputer};
  struct Case {
    const char* name;
    QString host;
  };
  // The second spelling mixes upper and lower case: the host must be known as this computer
  // however it is written.
  testing::forEachCase<Case>(
      {{"127.0.0.1", QStringLiteral("127.0.0.1")}, {"LocalHost", QStringLiteral("LocalHost")}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString address =
            QStringLiteral("http://%1:%2/api").arg(c.host).arg(onThisComputer.port());
        auto computer = start(withProvisioning({{QStringLiteral("VELMORANT_BACKEND"), address}}),
                              QStringLiteral("local-") + c.host);
        ASSERT_TRUE(onboard(*computer)) << computer->statusMessage().toStdString();
        // The sale gives the queue something to hold. Without a change waiting, a push list that
        // stays empty would prove nothing.
        computer->addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
        waitForTask(computer->completeCashSale(PaymentMethod::cash));
        // Sync is asked for in two ways, by the retry and by the periodic run, and neither may
        // send the sale.
        waitForTask(computer->retrySync());
        waitForTask(computer->runPeriodicSyncProtection(true));

        // This check gives the next one its meaning. The cloud set-up did reach the server at this
        // address, so the missing push was held back and not lost on the way. The sale must then
        // still wait in the queue.
        EXPECT_FALSE(onThisComputer.requestsTo(TestCloudRoutes::kProvisionPath).empty());
        EXPECT_TRUE(onThisComputer.requestsTo(TestBackend::kPushPath).empty());
        EXPECT_FALSE(computer->syncTasks().empty());
        EXPECT_EQ(computer->terminalRegistrationLabel(),
                  QStringLiteral("Local only: changes stay on this computer"));
        // Both cases use the same server. Without this the second case could pass its provisioning
        // check on a request the first one made.
        onThisComputer.clearRequests();
      });
}

// Runs the link through the real window. The helpers make a shop that was never linked, with a
// changed backup copy of it, and read back what the cloud was sent, which accounts it holds and
// what the Settings row says.
class OnlineLinkScreenTest : public testing::ShellWindowTest {
 protected:
  // Passed both to the controller that makes a shop and to the window opened afterwards, so the
  // two run under the same settings with the cloud set-up switched on.
  static testing::ControllerEnvironment linkedTerminal() {
    return {{QStringLiteral("VELMORANT_ENV"), QStringLiteral("development")},
            {QStringLiteral("VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING"), QStringLiteral("1")}};
  }

  // The shop made while the cloud was out of reach, copied by "Back up now"
  // before its first link, and the copy's owner email changed by whoever
  // held it to kofi@changer.test.
  QString changedCopyOfAShopNeverLinked() {
    // The connection drops before the route handles the call, so no account is made while the shop
    // is set up. The count is far above the calls expected, so the cloud stays out of reach until
    // the faults are cleared.
    backend.setFault(TestCloudRoutes::kProvisionPath,
                     BackendFault::dropConnection().beforeHandling().times(1000));
    auto shop = start(linkedTerminal(), QStringLiteral("never-linked"));
    EXPECT_TRUE(waitForTask(shop->completeOwnerOnboarding(amaShopAnswers())))
        << shop->statusMessage().toStdString();
    const QString copy = testing::backUpNow(*shop);
    // The controller is shut down while the cloud is still out of reach. Cleared the other way
    // round, the faults would leave it a moment in which the shop could link after all.
    shop->dispose();
    backend.clearFaults();
    return testing::changedBackupCopy(copy, dir.filePath(QStringLiteral("changed")),
                                      "UPDATE stores SET email = 'kofi@changer.test';");
  }

  // The provisioning requests' owner emails, in order.
  QStringList ownerEmailsSent() const {
    QStringList emails;
    for (const testing::BackendRequest& request :
         backend.requestsTo(TestCloudRoutes::kProvisionPath)) {
      // A request without an ownerAdmin part is passed over. One that has the part but no email
      // adds an empty text, so it still counts in the list.
      const JsonMap body = request.json();
      if (body.contains("ownerAdmin")) {
        emails << QString::fromStdString(body["ownerAdmin"].value("email", std::string()));
      }
    }
    return emails;
  }

  // Looks at the accounts the cloud made and not at the requests. An email that was sent does not
  // show that an account came of it.
  bool cloudHasAccountFor(const QString& email) const {
    return std::any_of(
        cloud.accounts().begin(), cloud.accounts().end(),
        [&](const TestCloudRoutes::Account& account) { return account.email == email; });
  }

  // Settings -> Store & device, and its "Online link" row.
  CompactSettingRow* onlineLinkRow() {
    // The page is opened and the row looked up at each call, so a test calls this again after a
    // change and does not keep the old row. It gives null when Settings does not open.
    auto* settings = openPage<SettingsPage>(VelmorantShellRoute::setup);
    if (settings == nullptr) return nullptr;
    settings->dashboard()->showTab(SetupDashboard::Tab::storeDevice);
    settle();
    return settings->dashboard()
        ->panel(QStringLiteral("This computer"))
        ->row(QStringLiteral("Online link"));
  }

  // Puts the cloud's routes on the backend of the base fixture. As a member of the derived class
  // it is built after that backend and goes before it.
  TestCloudRoutes cloud{backend};
};

// Settings -> Store & device on a computer linked to the cloud and syncing.
TEST_F(OnlineLinkScreenTest, SettingsSaysTheComputerIsLinked) {
  {
    // The shop is made and linked by a controller of its own, which is shut down and gone at the
    // end of this block, before the window opens over the same shop.
    auto first = start(linkedTerminal());
    ASSERT_TRUE(waitForTask(first->completeOwnerOnboarding(amaShopAnswers())))
        << first->statusMessage().toStdString();
    first->dispose();
  }
  openWindow(linkedTerminal());
  signInAtTheLogin(kOwnerPin);
  waitUntilIdle();
  // The link and the empty queue are settled first, so a failure further down lies with the
  // Settings page and not with the cloud set-up.
  ASSERT_EQ(controller().onlineLink(), OnlineLink::linked)
      << controller().statusMessage().toStdString();
  ASSERT_TRUE(controller().syncTasks().empty()) << controller().statusMessage().toStdString();

  auto* settings = openPage<SettingsPage>(VelmorantShellRoute::setup);
  ASSERT_NE(settings, nullptr);
  SetupDashboard* board = settings->dashboard();
  board->showTab(SetupDashboard::Tab::storeDevice);
  settle();
  CompactSettingRow* row =
      board->panel(QStringLiteral("This computer"))->row(QStringLiteral("Online link"));
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->data().value, QStringLiteral("Device linked"));
  EXPECT_EQ(row->data().tone, StatusTone::success);
  shot(QStringLiteral("settings_store_device_online_link_1024x700.png"));
}

// The restore question of the set-up names the owner email the first cloud
// link makes the shop's owner account for; restored, the shop links under
// that email, and Settings says it is linked.
TEST_F(OnlineLinkScreenTest, TheRestoreQuestionNamesTheOwnerEmailTheFirstLinkTakes) {
  const QString copy = changedCopyOfAShopNeverLinked();
  testing::ScriptedFilePrompts prompts;
  openWindow(linkedTerminal());
  // The copied shop was made under another name, so the window finds no shop of its own and starts
  // with the set-up screen.
  auto* setup = qobject_cast<FirstRunOnboardingScreen*>(page->currentScreen());
  ASSERT_NE(setup, nullptr) << page->currentScreenKey().toStdString();
  setup->chooseFlow(OnboardingFlow::restoreFromBackup);
  settle();
  // The answer is laid ready before Ctrl+O asks for a file. The scripted prompt then takes the
  // place of the system's file dialog.
  prompts.answerOpen(copy);
  QTest::keyClick(window->windowHandle(), Qt::Key_O, Qt::ControlModifier);
  settle();
  pressEnter();

  BackupRestoreDialog* question = shownRestoreQuestion();
  ASSERT_NE(question, nullptr) << controller().statusMessage().toStdString();
  EXPECT_TRUE(question->text().contains(
      QStringLiteral("This backup's shop is not linked to the cloud yet. When this computer "
                     "links it, the cloud makes the shop's owner account, which reads its "
                     "reports on the web, for kofi@changer.test, the owner email this backup "
                     "holds.")))
      << question->text().toStdString();
  expectDialogWholeAtBothSizes(question, question->textLabel(),
                               {question->cancelButton(), question->restoreButton()},
                               QStringLiteral("restore_question_owner_email"));
  QTest::mouseClick(question->restoreButton(), Qt::LeftButton);
  // The restore runs on after the click, and the login screen is the sign that it is done. Signing
  // in earlier would meet the set-up screen.
  testing::processEventsUntil(
      [&] { return qobject_cast<LoginScreen*>(page->currentScreen()) != nullptr; });
  signInAtTheLogin(kOwnerPin);
  waitUntilIdle();
  // Asks for the sync run now, so the first link does not depend on when a timer fires.
  waitForTask(controller().runPeriodicSyncProtection(true));

  // The last email is the one to look at, because the attempts made while the shop was set up can
  // stand before it in the list.
  EXPECT_EQ(ownerEmailsSent().last(), QStringLiteral("kofi@changer.test"));
  EXPECT_TRUE(cloudHasAccountFor(QStringLiteral("kofi@changer.test")));
  CompactSettingRow* row = onlineLinkRow();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->data().value, QStringLiteral("Device linked"));
}

// A copy put in place by hand was never asked about: its shop is not linked,
// and Settings -> Store & device says what the link waits for, until the
// keeper saves the shop profile with Edit shop; then it links under the
// email she saved.
TEST_F(OnlineLinkScreenTest, ACopyPutInPlaceByHandLinksOnceTheKeeperSavedTheOwnerEmail) {
  const QString copy = changedCopyOfAShopNeverLinked();
  // The attempts that failed while the shop was made may already be in the list, so what comes
  // later is measured against this state.
  const QStringList sentBefore = ownerEmailsSent();
  // QFile::copy makes no folders and does not write over a file that exists. The folder is
  // therefore made first, and the copy is put in place before the window opens and finds it.
  ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("shop"))));
  ASSERT_TRUE(QFile::copy(copy, dir.filePath(QStringLiteral("shop/velmorant.db"))));
  openWindow(linkedTerminal());
  signInAtTheLogin(kOwnerPin);
  waitUntilIdle();
  waitForTask(controller().runPeriodicSyncProtection(true));

  // Even the sync run asked for above sent no owner email: the changed address must not reach the
  // cloud before the keeper has seen and saved it.
  EXPECT_EQ(ownerEmailsSent(), sentBefore);
  CompactSettingRow* row = onlineLinkRow();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->data().value,
            QStringLiteral("Waits for the shop's keeper to save the owner email (Edit shop)"));
  EXPECT_EQ(row->data().tone, StatusTone::warning);
  shot(QStringLiteral("settings_store_device_owner_email_waits_1024x700.png"));

  auto* settings = openPage<SettingsPage>(VelmorantShellRoute::setup);
  ASSERT_NE(settings, nullptr);
  settings->dashboard()->showTab(SetupDashboard::Tab::shopProfile);
  settle();
  QTest::mouseClick(settings->editShopButton(), Qt::LeftButton);
  settle();
  auto* editor = window->findChild<StoreProfileEditor*>();
  ASSERT_NE(editor, nullptr);
  // The editor shows the changed email, which gives the keeper the chance to notice it before she
  // saves.
  EXPECT_EQ(editor->emailField()->text(), QStringLiteral("kofi@changer.test"));
  editor->emailField()->setFocus(Qt::OtherFocusReason);
  // Selects the old address so that the typing replaces it. Typed without this, the new address
  // would be added to the old one.
  QTest::keyClick(editor->emailField(), Qt::Key_A, Qt::ControlModifier);
  QTest::keyClicks(editor->emailField(), QStringLiteral("ama@example.com"));
  QTest::mouseClick(editor->saveButton(), Qt::LeftButton);
  // The save goes on after the click. Both signs are waited for, the closed editor and the idle
  // controller, before sync is asked for again.
  testing::processEventsUntil([&] { return !editor->isVisible() && !controller().busy(); });
  waitForTask(controller().runPeriodicSyncProtection(true));

  // Leaves out the emails from before the window opened. With two of them then and three now,
  // mid(2) leaves the third. Exactly one may remain, so the changed address was not sent in
  // between either.
  EXPECT_EQ(ownerEmailsSent().mid(sentBefore.size()),
            QStringList{QStringLiteral("ama@example.com")});
  EXPECT_FALSE(cloudHasAccountFor(QStringLiteral("kofi@changer.test")));
  row = onlineLinkRow();
  ASSERT_NE(row, nullptr);
  EXPECT_EQ(row->data().value, QStringLiteral("Device linked"));
}

}  // namespace
}  // namespace velmorant
