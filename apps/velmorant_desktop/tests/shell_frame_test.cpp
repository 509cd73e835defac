// The signed-in shell on a real controller: the header's badges and
// layouts, the status badges, the busy layer, the sidebar and its lock, and
// the update banner through each phase of a real download from a test
// release feed.

#include "design_system/components/status_badge.h"
#include "design_system/navigation/app_sidebar_nav.h"
#include "design_system/widgets/message_bar.h"
#include "features/velmorant/velmorant_navigation_page.h"
#include "shell/login_screen.h"
#include "shell/pos_shell_page.h"
#include "shell/shell_header.h"
#include "shell/shell_page_frame.h"
#include "shell/shell_sidebar.h"
#include "shell/shell_status_bar.h"
#include "shell/update_banner.h"
#include "shell_window_fixture.h"

#include "support/test_release_feed.h"

#include <QAbstractButton>
#include <QApplication>
#include <QProgressBar>
#include <QPushButton>
#include <QtTest/QTest>

namespace velmorant {
namespace {

using testing::ControllerEnvironment;
using testing::forEachCase;
using testing::settle;
using testing::TestReleaseFeed;

const QString kStable = QStringLiteral("stable");

TEST(ShellLabels, EnvironmentBuildAndStatusBadges) {
  struct EnvironmentCase {
    QString label;
    EnvironmentBadge badge;
  };
  forEachCase<EnvironmentCase>(
      {{QStringLiteral("PRODUCTION"), {QStringLiteral("Prod"), StatusTone::danger}},
       {QStringLiteral("DEMO PILOT"), {QStringLiteral("Pilot"), StatusTone::warning}},
       {QStringLiteral("STAGING"), {QStringLiteral("Staging"), StatusTone::warning}},
       {QStringLiteral("LOCAL DEV"), {QStringLiteral("LOCAL DEV"), StatusTone::info}},
       {QStringLiteral("SANDBOX"), {QStringLiteral("LOCAL DEV"), StatusTone::info}},
       {QString(), {QStringLiteral("LOCAL DEV"), StatusTone::info}}},
      [](const EnvironmentCase& c) { EXPECT_EQ(environmentBadgeFor(c.label), c.badge); });

  EXPECT_EQ(desktopBuildLabel(), QStringLiteral("v0.0.1"));
  EXPECT_EQ(desktopBuildLabel(QStringLiteral("0.0.1"), QStringLiteral("0")), "v0.0.1");
  EXPECT_EQ(desktopBuildLabel(QStringLiteral("0.0.1"), QStringLiteral(" ")), "v0.0.1");
  EXPECT_EQ(desktopBuildLabel(QStringLiteral("0.0.1"), QStringLiteral("42")), "v0.0.1+42");

  struct SyncCase {
    SyncOverview overview;
    StatusBarBadge sync;
    StatusBarBadge network;
  };
  forEachCase<SyncCase>(
      {{{.queuedCount = 5, .alertCount = 3},
        {QStringLiteral("Fix sync"), StatusTone::danger, QStringLiteral("cloud_off")},
        {QStringLiteral("Offline"), StatusTone::warning, QStringLiteral("wifi_off")}},
       {{.queuedCount = 5},
        {QStringLiteral("5 saved change(s)"), StatusTone::warning, QStringLiteral("cloud_queue")},
        {QStringLiteral("Saving"), StatusTone::info, QStringLiteral("wifi_off")}},
       {{.syncedCount = 12},
        {QStringLiteral("Synced"), StatusTone::success, QStringLiteral("cloud_done")},
        {QStringLiteral("Ready"), StatusTone::success, QStringLiteral("wifi_tethering")}}},
      [](const SyncCase& c) {
        EXPECT_EQ(shortSyncLabel(c.overview), c.sync);
        EXPECT_EQ(shortNetworkLabel(c.overview), c.network);
      });

  struct PrinterCase {
    QString summary;
    QString badge;
  };
  forEachCase<PrinterCase>(
      {{QStringLiteral("Network printer selected but host/IP is missing"), "Printer"},
       {QStringLiteral("Network printer 192.168.1.50:9100"), "Printer"},
       {QStringLiteral("Archive only"), "Archive"},
       {QStringLiteral("Windows printer: Counter"), "Archive"}},
      [](const PrinterCase& c) { EXPECT_EQ(printerBadgeFor(c.summary).text, c.badge); });
}

class ShellFrameTest : public testing::ShellWindowTest {
 protected:
  void open(const ControllerEnvironment& variables = freshTerminal(),
            const std::function<void(AppUpdaterOptions&)>& tune = {}) {
    setUpShop(variables);
    openWindow(variables, true, tune);
  }

  // Signs in through the sign-in screen, as a person does.
  void signInWithPin(const QString& pin) {
    auto* login = qobject_cast<LoginScreen*>(page->currentScreen());
    ASSERT_NE(login, nullptr) << page->currentScreenKey().toStdString();
    for (const QChar c : pin) login->handleKeypad(QString(c));
    login->fireAutoSubmit();
    settle();
    ASSERT_NE(page->shell(), nullptr) << controller().statusMessage().toStdString();
  }

  AppSidebarNav* nav() const { return page->shellSidebar()->navigation(); }

  // A click where a person would click: through the window at the middle
  // of `widget`, so whatever lies on top takes it.
  void clickThroughWindow(QWidget* widget) {
    const QPoint at = widget->mapTo(window.get(), widget->rect().center());
    QTest::mouseClick(window->windowHandle(), Qt::LeftButton, {}, at);
    settle();
  }

  void shotAtSizes(const QString& stem) {
    for (const QSize& size : {QSize(1366, 768), QSize(1024, 700), QSize(800, 600)}) {
      window->resize(size);
      settle();
      if (ShellPageFrame* frame = page->pageFrame()) frame->completeFade();
      nav()->completeWidthChange();
      shot(QStringLiteral("%1_%2x%3.png").arg(stem).arg(size.width()).arg(size.height()));
    }
    window->resize(1024, 700);
    settle();
  }
};

TEST_F(ShellFrameTest, TheHeaderShowsTheShopSessionBuildAndEnvironmentByItsWidth) {
  open(demoWithSampleData());
  signInWithPin(kOwnerPin);
  ShellHeader* header = page->shellHeader();
  ASSERT_NE(header, nullptr);
  EXPECT_EQ(header->environmentBadge()->label(), QStringLiteral("Pilot"));
  EXPECT_EQ(header->environmentBadge()->tone(), StatusTone::warning);
  EXPECT_EQ(header->storeItem()->label(), kStoreName);
  // A PIN sign-in opens the owner's shift.
  EXPECT_EQ(header->sessionText(), QStringLiteral("Active - v0.0.1"));
  // Without a shift it is closed.
  signIn(controller(), UserRole::cashier);
  Access::state(controller()).activeSession.reset();
  Q_EMIT controller().changed();
  settle();
  EXPECT_EQ(header->sessionText(), QStringLiteral("Closed - v0.0.1"));

  // The store's name and "Local" from 620 px on.
  ShellHeader alone(controller());
  for (const auto& [width, wide] : {std::pair{619, false}, std::pair{620, true}}) {
    alone.resize(width, 48);
    alone.show();
    settle();
    EXPECT_EQ(alone.isWide(), wide) << width;
    EXPECT_EQ(alone.storeItem()->isVisible(), wide) << width;
    EXPECT_EQ(alone.localItem()->isVisible(), wide) << width;
  }
}

TEST_F(ShellFrameTest, TheStatusBarShowsTheQueueAndThePrinter) {
  open();
  signInWithPin(kOwnerPin);
  ShellStatusBar* bar = page->shellStatusBar();
  ASSERT_NE(bar, nullptr);
  EXPECT_EQ(bar->printerBadge()->label(), QStringLiteral("Archive"));
  EXPECT_EQ(bar->syncBadge()->label(), shortSyncLabel(controller().syncOverview()).text);
  EXPECT_EQ(bar->networkBadge()->label(), shortNetworkLabel(controller().syncOverview()).text);
  // The badges sit in their order at the right end.
  EXPECT_LT(bar->syncBadge()->x(), bar->networkBadge()->x());
  EXPECT_LT(bar->networkBadge()->x(), bar->printerBadge()->x());
}

TEST_F(ShellFrameTest, WhileBusyTheLayerTakesEveryClickAndTheSidebarAndLockDoNothing) {
  open();
  signInWithPin(kOwnerPin);
  auto* dashboard = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  ASSERT_NE(dashboard, nullptr);
  // The page builds its body again on every change: the button is looked
  // up each time.
  const auto backup = [dashboard] {
    return dashboard->findChild<QPushButton*>(QStringLiteral("dashboardSyncBackupCommand"));
  };
  ASSERT_NE(backup(), nullptr);
  ShellPageFrame* frame = page->pageFrame();
  EXPECT_FALSE(frame->isBusy());

  testing::TestGate gate;
  std::function<QCoro::Task<QString>()> body = [&gate]() -> QCoro::Task<QString> {
    co_await gate.passage();
    co_return QStringLiteral("Done");
  };
  QCoro::Task<BusyOperationOutcome> busy =
      Access::runBusyOperation(controller(), QStringLiteral("Long work"), std::move(body));
  settle();
  ASSERT_TRUE(frame->isBusy());
  EXPECT_TRUE(frame->busyOverlay()->isVisible());
  EXPECT_EQ(frame->busyOverlay()->geometry(), frame->rect());
  shotAtSizes(QStringLiteral("shell_busy"));

  // The page's Backup / Sync button, a header badge, a sidebar entry and
  // "Lock app": nothing happens.
  clickThroughWindow(backup());
  clickThroughWindow(page->shellStatusBar()->syncBadge());
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::dashboard);
  clickThroughWindow(nav()->entries().at(1));
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::dashboard);
  clickThroughWindow(nav()->lockButton());
  EXPECT_TRUE(controller().currentUser());
  EXPECT_EQ(page->currentScreen(), dashboard);

  gate.open();
  settle();
  EXPECT_FALSE(frame->isBusy());
  clickThroughWindow(backup());
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::syncBackup);
}

TEST_F(ShellFrameTest, TheSidebarFollowsTheRouteCallsAgainForTheSelectedEntryAndStartsCollapsed) {
  open();
  signInWithPin(kOwnerPin);
  EXPECT_EQ(nav()->options().title, QStringLiteral("Velmorant"));
  EXPECT_FALSE(nav()->isExpanded());
  const QList<SidebarNavEntry*> entries = nav()->entries();
  ASSERT_EQ(entries.size(), 13);
  EXPECT_EQ(entries.at(1)->toolTip(), QStringLiteral("Trade: Buy Gold"));
  EXPECT_EQ(entries.at(1)->accessibleName(), QStringLiteral("Trade: Buy Gold"));
  shotAtSizes(QStringLiteral("shell_sidebar_collapsed"));
  nav()->setExpanded(true);
  shotAtSizes(QStringLiteral("shell_sidebar_expanded"));
  EXPECT_EQ(nav()->sectionHeaders().size(), 6) << nav()->sectionHeaders().join(u',').toStdString();

  // "Buy Gold" opens the gold page on its second tab.
  QTest::mouseClick(nav()->entries().at(1), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->selectedRoute(), VelmorantShellRoute::buyGold);
  auto* gold = qobject_cast<VelmorantNavigationPage*>(page->currentScreen());
  ASSERT_NE(gold, nullptr);
  EXPECT_EQ(gold->tab(), 1);
  EXPECT_TRUE(nav()->entries().at(1)->isSelected());

  // The selected entry calls the shell again.
  int calls = 0;
  ShellSidebar counting(controller(), [&calls](int) { ++calls; });
  counting.refresh(1, true);
  QTest::mouseClick(counting.navigation()->entries().at(1), Qt::LeftButton);
  QTest::mouseClick(counting.navigation()->entries().at(1), Qt::LeftButton);
  EXPECT_EQ(calls, 2);

  // "Lock app" signs out; the next sign-in finds the sidebar collapsed.
  EXPECT_EQ(ShellSidebar::operatorContextLabel(controller().currentUser()),
            QStringLiteral("Admin workspace"));
  QTest::mouseClick(nav()->lockButton(), Qt::LeftButton);
  settle();
  EXPECT_FALSE(controller().currentUser());
  EXPECT_EQ(controller().statusMessage(), QStringLiteral("Logged out"));
  EXPECT_EQ(page->shell(), nullptr);
  signInWithPin(kCashierPin);
  EXPECT_FALSE(nav()->isExpanded());
  EXPECT_EQ(nav()->options().subtitle, QStringLiteral("Trading workspace"));

  // A cashier choosing Settings keeps the page and is told why.
  QWidget* before = page->currentScreen();
  QTest::mouseClick(nav()->entries().at(12), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->currentScreen(), before);
  EXPECT_EQ(MessageBar::of(page)->text(),
            QStringLiteral("Ask an owner or manager to change settings."));
}

TEST_F(ShellFrameTest, APageOfAnotherPositionFadesInOverAPictureOfTheOldOne) {
  open();
  signInWithPin(kOwnerPin);
  ShellPageFrame* frame = page->pageFrame();
  QPointer<QWidget> dashboard = page->currentScreen();
  // The queued rebuild alone, before the fade's clock can move on.
  page->openRoute(VelmorantShellRoute::goldSuppliers);
  QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
  ASSERT_FALSE(dashboard.isNull());
  EXPECT_TRUE(dashboard->isHidden()) << "the old page goes at once";
  EXPECT_TRUE(frame->isFading());
  ASSERT_NE(frame->fadeSnapshot(), nullptr);
  EXPECT_EQ(frame->fadeSnapshot()->geometry(), frame->pageSlot()->rect());
  settle();
  EXPECT_TRUE(dashboard.isNull());
  frame->completeFade();
  EXPECT_FALSE(frame->isFading());

  // The stock page takes the dashboard's position: replaced at once.
  page->openRoute(VelmorantShellRoute::dashboard);
  settle();
  frame->completeFade();
  page->openRoute(VelmorantShellRoute::stockManagement);
  QCoreApplication::sendPostedEvents(page, QEvent::MetaCall);
  EXPECT_FALSE(frame->isFading());
  settle();
  EXPECT_EQ(page->currentScreenKey(), QStringLiteral("inventory_page"));
}

class UpdateBannerTest : public ShellFrameTest {
 protected:
  // A production terminal: its mode follows the stable channel.
  void openWithFeed() {
    open({{QStringLiteral("VELMORANT_ENV"), QStringLiteral("production")}},
         [this](AppUpdaterOptions& o) {
           o.manifestUrl = feed.manifestUrl(kStable);
           o.updateHosts = {TestReleaseFeed::host(), TestReleaseFeed::host()};
           o.tlsConfiguration = TestReleaseFeed::trustingClientConfiguration();
           o.temporaryDirectory = dir.makeDir(QStringLiteral("tmp"));
           o.executablePath = dir.filePath(QStringLiteral("velmorant.exe"));
         });
  }

  void publish(const QString& version, const QByteArray& bytes = QByteArray(64 * 1024, 'v')) {
    const QString file = QStringLiteral("Velmorant_Setup_") + version + QStringLiteral(".exe");
    feed.setPackage(kStable, file, bytes);
    feed.setManifest(kStable, feed.validManifest(kStable, version, file));
  }

  AppUpdaterService& updater() const { return page->updater(); }
  void check() {
    QCoro::waitFor(updater().checkForUpdate());
    settle();
  }

  TestReleaseFeed feed;
};

TEST_F(UpdateBannerTest, EachPhaseHasItsTextAndStepAndDismissHidesItUntilAnotherVersion) {
  openWithFeed();
  signInWithPin(kOwnerPin);
  EXPECT_EQ(page->updateBanner(), nullptr);

  publish(QStringLiteral("0.0.2"));
  check();
  UpdateBanner* banner = page->updateBanner();
  ASSERT_NE(banner, nullptr) << updater().updateStatusLabel().toStdString() << " phase "
                             << static_cast<int>(updater().phase()) << " shown "
                             << updater().showBanner();
  EXPECT_EQ(banner->text(), QStringLiteral("Update available: v0.0.1 to v0.0.2"));
  EXPECT_EQ(banner->icon(), QStringLiteral("system_update"));
  ASSERT_NE(banner->actionButton(), nullptr);
  EXPECT_EQ(banner->actionButton()->text(), QStringLiteral("Download"));
  EXPECT_EQ(banner->dismissButton()->toolTip(), QStringLiteral("Dismiss"));
  shotAtSizes(QStringLiteral("shell_banner_available"));

  // Downloading: a running bar at 0 %, shown as it is on screen.
  bool seenStart = false;
  QObject::connect(&updater(), &AppUpdaterService::changed, banner, [&] {
    if (seenStart || updater().phase() != UpdaterPhase::downloading) return;
    seenStart = true;
    EXPECT_EQ(banner->text(), QStringLiteral("Downloading update... 0%"));
    ASSERT_NE(banner->progressBar(), nullptr);
    EXPECT_EQ(banner->progressBar()->maximum(), 0) << "a running bar";
    EXPECT_EQ(banner->actionButton(), nullptr);
    EXPECT_TRUE(window->grab().save(
        testing::screenshotPath(QStringLiteral("shell_banner_downloading_1024x700.png"))));
  });
  QCoro::waitFor(updater().downloadAndStage());
  settle();
  EXPECT_TRUE(seenStart);
  ASSERT_EQ(updater().phase(), UpdaterPhase::readyToInstall);
  EXPECT_EQ(page->updateBanner(), banner);
  EXPECT_EQ(banner->text(), QStringLiteral("v0.0.2 ready - app will restart to apply"));
  EXPECT_EQ(banner->icon(), QStringLiteral("system_update_alt"));
  EXPECT_EQ(banner->actionButton()->text(), QStringLiteral("Install && Restart"));  // drawn "&"
  shotAtSizes(QStringLiteral("shell_banner_ready"));

  // Dismissed, it stays away through later checks of the same version.
  QTest::mouseClick(banner->dismissButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->updateBanner(), nullptr);
  check();
  EXPECT_EQ(page->updateBanner(), nullptr);
}

TEST_F(UpdateBannerTest, AFailedDownloadShowsItsErrorAndRetryOffersTheUpdateAgain) {
  openWithFeed();
  signInWithPin(kOwnerPin);
  publish(QStringLiteral("0.0.2"));
  feed.setPackageSwitches(kStable, QStringLiteral("Velmorant_Setup_0.0.2.exe"), {.status = 503});
  check();
  QCoro::waitFor(updater().downloadAndStage());
  settle();
  UpdateBanner* banner = page->updateBanner();
  ASSERT_NE(banner, nullptr);
  ASSERT_EQ(updater().phase(), UpdaterPhase::error);
  EXPECT_EQ(banner->text(), QStringLiteral("Exception: Download failed: HTTP 503"));
  EXPECT_EQ(banner->icon(), QStringLiteral("error"));
  EXPECT_EQ(banner->actionButton()->text(), QStringLiteral("Retry"));
  shotAtSizes(QStringLiteral("shell_banner_error"));

  QTest::mouseClick(banner->actionButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(updater().phase(), UpdaterPhase::updateAvailable);
  ASSERT_NE(page->updateBanner(), nullptr);
  EXPECT_EQ(page->updateBanner()->actionButton()->text(), QStringLiteral("Download"));

  // Dismissed, it comes back only for another version.
  QTest::mouseClick(page->updateBanner()->dismissButton(), Qt::LeftButton);
  settle();
  EXPECT_EQ(page->updateBanner(), nullptr);
  check();
  EXPECT_EQ(page->updateBanner(), nullptr);
  publish(QStringLiteral("0.0.3"));
  check();
  ASSERT_NE(page->updateBanner(), nullptr);
  EXPECT_EQ(page->updateBanner()->text(), QStringLiteral("Update available: v0.0.1 to v0.0.3"));
}

}  // namespace
}  // namespace velmorant
