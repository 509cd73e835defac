// The words of this computer's "Online link": each way the computer stands
// with the cloud shop says what holds, through the controller and on
// Settings, and an address on this computer is never sent a queued change.

#include "controller_onboarding_fixture.h"
#include "features/setup/settings_page.h"
#include "shell_window_fixture.h"

#include "features/setup/compact_settings_panel.h"
#include "providers/velmorant_controller_state.h"
#include "support/test_backend.h"
#include "support/test_backend_cloud_routes.h"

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

class ControllerOnlineLink : public ControllerOnboardingTest {};

TEST_F(ControllerOnlineLink, EachStateOfTheLinkHasItsOwnWords) {
  // The cloud address of a set-up on this computer alone: a cloud answering
  // on 127.0.0.1, the address such a set-up names.
  TestBackend onThisComputer;
  TestCloudRoutes localCloud{onThisComputer};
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
         backend.setFault(TestCloudRoutes::kProvisionPath, BackendFault::dropConnection().times(5));
         auto computer = start(withProvisioning(), QStringLiteral("failed"));
         EXPECT_TRUE(onboard(*computer)) << computer->statusMessage().toStdString();
         backend.clearFaults();
         return computer;
       },
       OnlineLink::failed,
       QStringLiteral("Cloud setup failed \u2014 retry when internet is available")},
      {"never set up for the cloud",
       [&] {
         auto computer = start({}, QStringLiteral("offline"));
         EXPECT_TRUE(onboard(*computer)) << computer->statusMessage().toStdString();
         return computer;
       },
       OnlineLink::notLinked, QStringLiteral("Store ready offline")},
      {"a cloud address on this computer",
       [&] {
         const QString address =
             QStringLiteral("http://localhost:%1/api").arg(onThisComputer.port());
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
    EXPECT_EQ(computer->onlineLink(), c.link);
    EXPECT_EQ(computer->terminalRegistrationLabel(), c.words);
  });
}

// An address on this computer is a set-up on this computer alone: its cloud
// set-up still calls it, but no sync sends it a queued change.
TEST_F(ControllerOnlineLink, AnAddressOnThisComputerIsNeverSentAQueuedChange) {
  TestBackend onThisComputer;
  TestCloudRoutes localCloud{onThisComputer};
  struct Case {
    const char* name;
    QString host;
  };
  testing::forEachCase<Case>(
      {{"127.0.0.1", QStringLiteral("127.0.0.1")}, {"LocalHost", QStringLiteral("LocalHost")}},
      [&](const Case& c) {
        SCOPED_TRACE(c.name);
        const QString address =
            QStringLiteral("http://%1:%2/api").arg(c.host).arg(onThisComputer.port());
        auto computer = start(withProvisioning({{QStringLiteral("VELMORANT_BACKEND"), address}}),
                              QStringLiteral("local-") + c.host);
        ASSERT_TRUE(onboard(*computer)) << computer->statusMessage().toStdString();
        computer->addQuickSaleItem(QStringLiteral("Ring cleaning"), std::nullopt, 1, 40);
        waitForTask(computer->completeCashSale(PaymentMethod::cash));
        waitForTask(computer->retrySync());
        waitForTask(computer->runPeriodicSyncProtection(true));

        EXPECT_FALSE(onThisComputer.requestsTo(TestCloudRoutes::kProvisionPath).empty());
        EXPECT_TRUE(onThisComputer.requestsTo(TestBackend::kPushPath).empty());
        EXPECT_FALSE(computer->syncTasks().empty());
        EXPECT_EQ(computer->terminalRegistrationLabel(),
                  QStringLiteral("Local only: changes stay on this computer"));
        onThisComputer.clearRequests();
      });
}

class OnlineLinkScreenTest : public testing::ShellWindowTest {
 protected:
  static testing::ControllerEnvironment linkedTerminal() {
    return {{QStringLiteral("VELMORANT_ENV"), QStringLiteral("development")},
            {QStringLiteral("VELMORANT_ENABLE_CLOUD_TENANT_PROVISIONING"), QStringLiteral("1")}};
  }

  TestCloudRoutes cloud{backend};
};

// Settings -> Store & device on a computer linked to the cloud and syncing.
TEST_F(OnlineLinkScreenTest, SettingsSaysTheComputerIsLinked) {
  {
    auto first = start(linkedTerminal());
    ASSERT_TRUE(waitForTask(first->completeOwnerOnboarding(amaShopAnswers())))
        << first->statusMessage().toStdString();
    first->dispose();
  }
  openWindow(linkedTerminal());
  signInAtTheLogin(kOwnerPin);
  waitUntilIdle();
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

}  // namespace
}  // namespace velmorant
